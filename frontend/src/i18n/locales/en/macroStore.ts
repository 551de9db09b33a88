export default {
  saveState: {
    idle: 'Save',
    pending: 'Saving...',
    saving: 'Saving',
    saved: 'Saved',
  },
}

// History words that the Home view's panels show as well.
export default {
  history: {
    table: {
      success: 'Success',
      stopped: 'Stopped',
      failed: 'Failed',
      scheduled: 'Scheduled',
      manual: 'Manual',
    },
  },
}

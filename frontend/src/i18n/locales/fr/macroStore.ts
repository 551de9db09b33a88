export default {
  saveState: {
    idle: 'Sauvegarder',
    pending: 'Sauvegarde...',
    saving: 'Sauvegarde',
    saved: 'Sauvegardé',
  },
}

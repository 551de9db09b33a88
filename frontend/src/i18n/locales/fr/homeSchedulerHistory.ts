// History words that the Home view's panels show as well.
export default {
  history: {
    table: {
      success: 'Succès',
      stopped: 'Arrêtée',
      failed: 'Échec',
      scheduled: 'Planifié',
      manual: 'Manuel',
    },
  },
}

// Scheduler and history words that the Home view's panels show as well.
export default {
  scheduler: {
    type: { absolute: 'Planifié', relative: 'Délai' },
    status: { inactive: 'Inactif', notScheduled: 'Non planifiée', expired: 'Expirée' },
    actions: { delete: 'Supprimer' },
    stats: { execution: 'exécution', executions: 'exécutions' },
    duration: {
      days: { short: 'j' },
      hours: { short: 'h' },
      minutes: { short: 'min' },
    },
  },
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

// The Scheduler view, and the scheduler words the Home view's widgets show.
export default {
  scheduler: {
    stats: {
      title: 'Tableau de bord',
      activeTasks: 'Tâches actives',
      activeCaptionSingular: 'planification active',
      activeCaptionPlural: 'planifications actives',
      nextExecution: 'Prochaine exécution',
      today: "Aujourd'hui",
      tomorrow: 'Demain',
      weeklyExecutions: '7 derniers jours',
      execution: 'exécution',
      executions: 'exécutions',
      executionsLabel: 'Exécutions',
      successRate: 'Taux de succès',
      successRateLabel: 'Succès',
      successful: 'Réussies',
      failed: 'Échouées',
      total: 'Total',
    },
    duration: {
      in: 'Dans',
      days: { short: 'j' },
      hours: { short: 'h' },
      minutes: { short: 'min' },
    },
    planning: { title: 'Planifications' },
    empty: {
      title: 'Aucune tâche planifiée',
      description: "Créez une tâche pour automatiser l'exécution de vos macros.",
    },
    actions: {
      createFirstTask: 'Créer la première tâche',
      createTask: 'Nouvelle tâche',
      delete: 'Supprimer',
    },
    type: { absolute: 'Planifié', relative: 'Délai' },
    status: { inactive: 'Inactif', notScheduled: 'Non planifiée', expired: 'Expirée' },
    tooltips: {
      macroTag: 'Macro exécutée',
      executionDate: 'Date programmée',
      executionDelay: 'Temps avant exécution',
      executionStats: "Nombre d'exécutions et date de dernière exécution",
    },
  },
}

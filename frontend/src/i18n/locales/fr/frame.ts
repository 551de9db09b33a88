export default {
  closeDialog: {
    titleBusy: 'Des macros sont en cours',
    titleIdle: 'Que souhaitez-vous faire ?',
    busyOne:
      "{count} exécution est encore active. Quitter l'arrêtera, tandis que laisser Velto en arrière-plan lui permettra de continuer.",
    busyMany:
      '{count} exécutions sont encore actives. Quitter les arrêtera, tandis que laisser Velto en arrière-plan leur permettra de continuer.',
    idle: 'Vous pouvez quitter complètement Velto ou le laisser disponible dans la zone de notification.',
    noTray:
      "Ce bureau n'affiche pas de zone de notification : laissé en arrière-plan, Velto est réduit dans la barre des tâches.",
    remember: 'Mémoriser mon choix',
    cancel: 'Annuler',
    background: 'Laisser en arrière-plan',
    quit: 'Quitter Velto',
  },
  windowControls: {
    minimize: 'Réduire',
    maximize: 'Agrandir',
    restore: 'Restaurer',
    close: 'Fermer',
  },
  accessibility: {
    skipToContent: 'Aller au contenu principal',
    fields: {
      timeUnit: 'Unité de temps',
      operator: 'Opérateur',
      operatorX: 'Opérateur X',
      operatorY: 'Opérateur Y',
      color: 'Couleur',
      compareValue: 'Valeur de comparaison',
      adjustValue: "Valeur d'ajustement",
      value: 'Valeur',
      secondaryValue: 'Valeur secondaire',
      variable: 'Variable',
      tabName: "Nom de l'onglet",
      category: 'Catégorie',
      price: 'Prix',
      sort: 'Tri',
    },
    actions: {
      moreActions: "Plus d'actions",
      addActionHere: 'Ajouter une action ici',
      addFavorite: 'Ajouter aux favoris',
      removeFavorite: 'Retirer des favoris',
      add: 'Ajouter',
      remove: 'Retirer',
      run: 'Exécuter',
      confirm: 'Confirmer',
      edit: 'Modifier',
      delete: 'Supprimer',
      previousMonth: 'Mois précédent',
      nextMonth: 'Mois suivant',
    },
  },
  components: {
    sidebar: {
      expand: 'Étendre la sidebar',
      collapse: 'Réduire la sidebar',
      navigation: 'Navigation principale',
    },
    navigation: {
      home: "Écran d'accueil",
      macros: 'Mes macros',
      visualEditor: 'Éditeur visuel',
      scheduler: 'Planificateur',
      marketplace: 'Marketplace',
      history: 'Historique',
      helpTutorials: 'Aide/Tutoriels',
      settings: 'Paramètres',
      comingSoon: 'Disponible bientôt',
    },
  },
  views: {
    macros: {
      tabTitle: 'Mes macros',
    },
    history: {
      title: 'Historique',
      description: "Consultez l'historique des exécutions de vos macros",
    },
    scheduler: {
      title: 'Planificateur',
      description: "Planifiez l'exécution automatique de vos macros",
    },
    helpTutorials: {
      title: 'Aide & Tutoriels',
      description: 'Guides illustrés pour comprendre et utiliser Velto',
    },
    macroFileManager: {
      createNewFile: 'Créer un nouveau fichier',
      openExistingFile: 'Ouvrir un fichier existant',
      importMacro: 'Importer une macro',
      redirecting: 'Redirection...',
    },
  },
}

export default {
  common: {
    close: 'Fermer',
    error: 'Erreur: {message}',
    cancel: 'Annuler',
    confirm: 'Confirmer',
    active: 'Actif',
    save: 'Sauvegarder',
    create: 'Créer',
    loading: 'Chargement...',
    noData: 'Aucune donnée',
    noDataDescription: 'Aucune donnée disponible pour le moment.',
    previous: 'Précédent',
    next: 'Suivant',
    categories: {
      files: 'Fichiers',
      scripts: 'Scripts',
      other: 'Autre',
    },
  },
  shortcuts: {
    modes: {
      global: 'Global',
      backgroundOnly: 'Arrière-plan uniquement',
    },
  },
  notifications: {
    errors: {
      generic: "Une erreur inattendue s'est produite",
      fileCreate: 'Impossible de créer le fichier',
      fileOpen: "Impossible d'ouvrir le fichier",
      fileSave: 'Impossible de sauvegarder le fichier',
      invalidFormat: "Le format du fichier n'est pas valide",
      shortcut: 'Erreur avec le raccourci clavier',
    },
  },
  marketplaceNotice: {
    downloadStarted: 'Téléchargement de "{title}" démarré',
  },
  recentFilesModal: {
    title: 'Fichiers récents',
    browse: 'Parcourir...',
  },
}

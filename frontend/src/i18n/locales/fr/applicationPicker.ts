export default {
  editors: {
    applicationLaunch: {
      selectApp: 'Sélectionner un logiciel',
      processModal: {
        title: 'Sélectionner un logiciel',
        subtitle: "Choisissez le logiciel sur lequel effectuer l'action.",
        searchPlaceholder: 'Rechercher par nom de logiciel...',
        refresh: 'Actualiser',
        loading: 'Chargement des logiciels...',
        noProcesses:
          'Aucun logiciel ouvert trouvé. Ouvrez le logiciel (même réduit dans la barre des tâches) puis actualisez, ou choisissez son fichier exécutable avec « Parcourir ».',
        untitledWindow: 'Fenêtre sans titre',
        lastUsed: 'Dernière utilisation',
        tabs: { all: 'Tous', recent: 'Utilisés récemment', system: 'Système', other: 'Autres' },
        sections: { recent: 'Récemment utilisés', system: 'Logiciels système', other: 'Autres logiciels' },
      },
    },
  },
}

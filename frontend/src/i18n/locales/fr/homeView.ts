export default {
  views: {
    home: {
      title: 'Bienvenue sur Velto',
      titlePrefix: 'Bienvenue sur',
      subtitle: 'Automatisez toutes vos actions',
      newMacro: 'Nouvelle macro',
      openFile: 'Ouvrir un fichier',
      visualEditor: 'Éditeur visuel',
    },
  },
}

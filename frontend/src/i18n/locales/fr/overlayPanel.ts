export default {
  overlayPanel: {
    running: 'En cours',
    stop: 'Arrêter',
    search: 'Rechercher…',
    close: "Fermer l'overlay",
    noMacro: 'Aucune macro disponible',
    actionCount: '{count} action | {count} actions',
  },
}

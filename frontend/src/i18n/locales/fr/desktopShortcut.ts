export default {
  desktopShortcut: {
    title: 'Raccourci sur le Bureau',
    name: 'Nom du raccourci',
    color: "Couleur de l'icône",
    symbol: 'Symbole',
    symbolPlay: 'Lecture',
    symbolBolt: 'Éclair',
    showOverlay: "Afficher l'overlay au lancement",
    cancel: 'Annuler',
    create: 'Créer le raccourci',
    created: 'Raccourci « {name} » créé sur le Bureau',
  },
}

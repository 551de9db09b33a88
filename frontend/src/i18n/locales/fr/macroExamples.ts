export default {
  views: {
    macros: {
      examples: {
        title: 'Exemples de macros',
        description:
          "Des macros prêtes à l'emploi pour découvrir ce que Velto sait faire. Ajoutez-en une en un clic, puis adaptez-la à votre façon.",
        add: 'Ajouter à mes macros',
        adding: 'Ajout…',
        added: 'Ajoutée',
        open: 'Ouvrir',
        before: 'Avant de la lancer',
        learn: 'Vous y découvrez',
        actionsCount: '{count} action | {count} actions',
        addedNotice: '« {name} » a été ajoutée à vos macros.',
        addFailed: "Impossible d'ajouter cet exemple.",
        items: {
          'auto-clicker': {
            name: 'Auto-clic',
            description: "Attend 3 secondes, puis clique 10 fois là où se trouve la souris, à 2 secondes d'intervalle.",
            before: 'Placez la souris sur le bouton à cliquer pendant les 3 secondes de départ.',
            learn: "Le délai, le clic gauche et la répétition d'une action.",
          },
          'quick-text': {
            name: 'Texte rapide',
            description: 'Tape pour vous une réponse toute prête, là où se trouve le curseur.',
            before: 'Cliquez dans un champ de texte (message, document, formulaire) avant de la lancer.',
            learn: 'La saisie de texte, à lancer ensuite depuis un raccourci.',
            text: 'Bonjour,\n\nMerci pour votre message, je reviens vers vous très vite.\n\nBien cordialement',
          },
          'side-by-side': {
            name: 'Fenêtres côte à côte',
            description:
              "Ouvre le gestionnaire de fichiers et la calculatrice, puis range chacun sur une moitié de l'écran.",
            before:
              'Votre bureau doit ancrer les fenêtres avec Super+Gauche et Super+Droite, comme la plupart des bureaux Linux.',
            learn: "Le lancement d'applications, les combinaisons de touches et les pauses entre deux étapes.",
          },
          'gentle-wake': {
            name: 'Réveil en douceur',
            description: 'Baisse le volume, joue une alarme, puis monte le son par paliers en la rejouant trois fois.',
            before: 'Vérifiez que vos haut-parleurs sont branchés : le volume finit à 40 %.',
            learn: "Le réglage du volume et la lecture d'un son.",
          },
          'click-on-text': {
            name: 'Cliquer sur un texte',
            description:
              "Cherche le mot « Accepter » à l'écran grâce à la reconnaissance de texte, clique dessus, puis joue un son.",
            before: 'Affichez la fenêtre qui contient le bouton « Accepter » avant de lancer la macro.',
            learn: "Le clic sur un texte trouvé à l'écran et le seuil de confiance de la reconnaissance.",
            searchText: 'Accepter',
            language: 'fra',
          },
        },
      },
    },
  },
}

export default {
  onboarding: {
    discover: 'Découvrir',
    next: 'Suivant',
    previous: 'Précédent',
    skip: 'Passer',
    finish: "C'est parti !",
    targetMissing: "Rien à voir ici pour l'instant, on continue !",
    stepCounter: 'Étape {current} sur {total}',
    steps: {
      welcome: {
        title: 'Et si Velto travaillait à votre place ?',
        body: 'Il clique, tape et enchaîne vos tâches répétitives. Suivez le guide : deux minutes, et vous maîtrisez.',
      },
      navMacros: {
        title: 'Vos macros',
        body: "C'est ici que tout se crée. Cliquez sur Macros.",
      },
      createMacro: {
        title: 'Créez votre première macro',
        body: 'Un seul clic suffit. Allez-y !',
      },
      addAction: {
        title: 'Ajoutez une action',
        body: "Cliquez sur le plus : c'est ici que vos actions s'empilent.",
      },
      radialMouse: {
        title: 'Choisissez Souris',
        body: "Un menu en étoile s'ouvre : cliquez sur Souris.",
      },
      radialClick: {
        title: 'Puis un clic',
        body: 'Cliquez sur Clic : votre macro sait maintenant cliquer !',
      },
      runMacro: {
        title: 'Lancez-la !',
        body: 'Cliquez sur Exécuter : votre macro clique pour de vrai.',
      },
      captureActions: {
        title: 'Pas envie de tout saisir ?',
        body: 'Cliquez ici, faites vos gestes : Velto les enregistre pour vous.',
      },
      captureModal: {
        title: 'Avec ou sans la souris ?',
        body: 'Choisissez si les mouvements de souris sont enregistrés, puis lancez la capture. On garde ça pour plus tard !',
      },
      editorViews: {
        title: 'Liste ou graphe ?',
        body: 'Passez en vue graphe : le terrain de jeu des conditions et des boucles.',
      },
      macroShortcut: {
        title: 'Un raccourci, et hop',
        body: 'Cliquez ici pour donner un raccourci à cette macro.',
      },
      shortcutModal: {
        title: "Appuyez, c'est réglé",
        body: 'Tapez votre combinaison, puis sauvegardez : la macro partira même quand Velto est en arrière-plan.',
      },
      navHelp: {
        title: 'Un coup de main ?',
        body: 'Des tutoriels pas à pas, à portée de clic. Cliquez sur Aide.',
      },
      done: {
        title: 'Vous êtes prêt !',
        body: 'Rejouez cette visite quand vous voulez depuis les Paramètres.',
      },
    },
  },
}

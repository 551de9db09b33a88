export default {
  helpTutorials: {
    search: { placeholder: 'Rechercher un article...' },
    categories: {
      gettingStarted: 'Prise en main',
      automations: 'Créer une macro',
      nodeEditor: 'Vue en nœuds',
      conditionsVariables: 'Conditions & variables',
      scheduler: 'Planificateur',
      examples: 'Exemples',
      videos: 'Tutoriels vidéo',
    },
    articles: {
      contents: 'Dans cette section',
      empty: 'Aucun article ne correspond à votre recherche.',
    },
    diagram: { label: 'Schéma' },
    videos: {
      title: 'Tutoriels vidéo',
      description: 'Des démonstrations guidées seront bientôt disponibles.',
      comingSoon: 'Bientôt disponible',
    },
    content: {
      firstSteps: {
        title: 'Premiers pas avec Velto',
        summary: 'Ce que fait une macro et comment en obtenir une en quelques minutes.',
        blocks: [
          {
            text: "Velto automatise les gestes que vous répétez chaque jour : clics, frappes au clavier, ouverture de logiciels, attentes. Une macro est simplement une suite d'actions que Velto rejoue pour vous, aussi souvent que nécessaire.",
          },
          {
            title: "D'une idée à une macro",
            steps: [
              { label: 'Repérez la tâche', detail: 'Un geste que vous faites souvent, toujours de la même façon.' },
              { label: 'Créez la macro', detail: "Depuis Mes macros, ou en capturant vos actions depuis l'accueil." },
              { label: 'Testez-la', detail: 'Lancez-la une première fois et ajustez les délais si besoin.' },
              { label: 'Automatisez', detail: 'Donnez-lui un raccourci ou planifiez-la.' },
            ],
          },
          {
            text: "Commencez petit : une macro de deux ou trois actions se met au point en un instant. Vous l'enrichirez ensuite, action par action.",
          },
        ],
      },
      interfaceOverview: {
        title: "Tour de l'interface",
        summary: 'Où trouver vos macros, leurs exécutions et les réglages.',
        blocks: [
          {
            text: "La barre latérale mène à chaque écran : l'accueil, vos macros, le planificateur, la marketplace et cette aide. Les paramètres se trouvent tout en bas.",
          },
          {
            steps: [
              {
                label: 'Accueil',
                detail: 'Vos fichiers récents, les planifications actives et les dernières exécutions.',
              },
              { label: 'Mes macros', detail: "La bibliothèque et l'éditeur, en liste ou en nœuds." },
              { label: 'Paramètres', detail: 'Thème, langue, sons, raccourcis et comportement à la fermeture.' },
            ],
          },
          {
            text: "Chaque carte de l'accueil se met à jour dès qu'une macro se termine : vous voyez tout de suite si elle a réussi.",
          },
        ],
      },
      createFirstMacro: {
        title: 'Créer votre première macro',
        summary: "Construire une macro action par action dans l'éditeur en liste.",
        blocks: [
          {
            text: "Dans Mes macros, cliquez sur le bouton de création : une macro vide s'ouvre dans un nouvel onglet.",
          },
          {
            text: "Le bouton plus ouvre le menu des actions. Choisissez une famille (souris, clavier, système…), puis l'action voulue : elle s'ajoute à la fin de la liste, où vous réglez ses paramètres.",
          },
          {
            title: 'Les étapes',
            steps: [
              { label: 'Nouvelle macro', detail: 'Donnez-lui un nom parlant.' },
              { label: 'Ajoutez des actions', detail: 'Un clic, une saisie de texte, un délai…' },
              { label: 'Réglez-les', detail: 'Position, touches, durée : tout se modifie dans la liste.' },
              { label: 'Enregistrez', detail: "L'enregistrement automatique garde votre travail." },
            ],
          },
        ],
      },
      macroExecution: {
        title: 'Lancer une macro',
        summary: "Les différentes façons de démarrer une macro et de l'arrêter.",
        blocks: [
          {
            text: "Le bouton Exécuter de l'éditeur lance la macro ouverte. Depuis l'accueil ou la bibliothèque, vous pouvez aussi démarrer une macro par son raccourci global, même quand l'application est en arrière-plan.",
          },
          {
            text: "Pendant l'exécution, le panneau flottant affiche la macro en cours et permet de l'arrêter à tout moment.",
          },
          {
            steps: [
              { label: 'Démarrage' },
              { label: 'Actions une à une' },
              { label: 'Délais et répétitions' },
              { label: 'Fin et historique' },
            ],
          },
        ],
      },
      nodeEditorBasics: {
        title: "L'éditeur en nœuds",
        summary: 'Dessiner une macro comme un schéma, avec des embranchements.',
        blocks: [
          {
            text: "La vue en nœuds montre la macro comme un graphe : chaque nœud est une action, chaque lien indique ce qui vient ensuite. C'est là que les conditions et les boucles prennent tout leur sens.",
          },
          {
            title: 'Un embranchement',
            steps: [
              { label: 'Départ' },
              { label: 'Condition', detail: "Par exemple : un texte est-il visible à l'écran ?" },
            ],
            branches: [
              { label: 'Oui', steps: [{ label: 'Cliquer' }, { label: 'Continuer' }] },
              { label: 'Non', steps: [{ label: 'Attendre' }, { label: 'Réessayer' }] },
            ],
          },
          {
            text: 'Reliez les nœuds en tirant un lien depuis leur poignée de sortie. Un nœud sans lien entrant ne sera jamais atteint.',
          },
        ],
      },
      conditionsBasics: {
        title: 'Les conditions',
        summary: "Faire réagir une macro à ce qui se passe à l'écran.",
        blocks: [
          {
            text: "Une condition vérifie quelque chose au moment de l'exécution : une image présente, une couleur sous un point, un texte reconnu, la valeur d'une variable.",
          },
          {
            text: 'Selon le résultat, la macro suit la sortie Vrai ou la sortie Faux. Vous pouvez enchaîner plusieurs vérifications dans une même condition.',
          },
          {
            title: 'Vrai ou faux',
            steps: [{ label: 'Action précédente' }, { label: 'Vérification' }],
            branches: [
              { label: 'Vrai', steps: [{ label: 'Action A' }, { label: 'Suite' }] },
              { label: 'Faux', steps: [{ label: 'Action B' }, { label: 'Fin' }] },
            ],
          },
        ],
      },
      globalVariables: {
        title: 'Les variables globales',
        summary: 'Partager une valeur entre plusieurs macros.',
        blocks: [
          {
            text: 'Une variable globale est une valeur nommée que toutes vos macros peuvent lire et modifier. Vous les gérez dans les paramètres.',
          },
          {
            text: "Servez-vous-en pour un compteur, un identifiant à taper ou un état à mémoriser d'une exécution à l'autre.",
          },
          {
            title: "Cycle d'une variable",
            steps: [
              { label: 'Définir', detail: 'Créez la variable et sa valeur de départ.' },
              { label: 'Lire', detail: 'Utilisez-la dans une condition ou une saisie.' },
              { label: 'Mettre à jour', detail: 'Une action modifie sa valeur pour la suite.' },
            ],
          },
        ],
      },
      schedulerBasics: {
        title: 'Planifier une macro',
        summary: 'Lancer une macro à une heure précise ou après un délai.',
        blocks: [
          {
            text: 'Le planificateur démarre vos macros tout seul : à une date et une heure données, ou après un délai compté à partir de son activation.',
          },
          {
            title: 'Créer une planification',
            steps: [
              { label: 'Choisir la macro', detail: 'Parmi votre bibliothèque.' },
              { label: 'Choisir le moment', detail: 'Une heure précise ou un délai.' },
              { label: 'Activer', detail: "La prochaine exécution apparaît sur l'accueil." },
              { label: 'Laisser faire', detail: "Chaque exécution rejoint l'historique." },
            ],
          },
          {
            text: "Les planifications tournent tant que l'application est ouverte, même réduite dans la zone de notification.",
          },
        ],
      },
      schedulerRepetition: {
        title: 'Répéter une planification',
        summary: 'Relancer une macro à intervalle régulier.',
        blocks: [
          {
            text: "Une planification peut se répéter : indiquez l'intervalle et le nombre de répétitions. Une fois toutes les répétitions faites, la tâche s'arrête d'elle-même.",
          },
          {
            steps: [
              { label: 'Première exécution' },
              { label: 'Intervalle' },
              { label: 'Répétitions' },
              { label: 'Terminé' },
            ],
          },
        ],
      },
    },
  },
}

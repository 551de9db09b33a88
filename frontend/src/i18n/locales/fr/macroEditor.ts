export default {
  macroEditor: {
    run: 'Exécuter',
    stop: 'Arrêter',
    addAction: 'Ajouter une action',
    addActionHint: 'Cliquer pour ajouter une nouvelle action...',
    moreActions: "Plus d'actions",
    modifyAllDelays: 'Modifier tous les délais',
    fileExported: 'Le fichier {fileName} a été exporté',
    delaysAccelerated: 'Tous les délais ont été accélérés de {multiplier}',
    delaysSlowed: 'Tous les délais ont été ralentis de {multiplier}',
    noDelaysFound: 'Aucun délai trouvé',
    saved: 'Sauvegardé',
    graphUnavailable: "L'édition en nœuds n'est pas encore disponible.",
    graphUnavailableHint: 'Repassez en vue liste pour modifier cette macro.',
    closeError: "Fermer le message d'erreur",
  },
  tabs: {
    actions: 'Actions',
    stopExecution: "Arrêter l'exécution",
    recentFiles: 'Fichiers récents',
    export: 'Exporter',
    defaultMacroName: 'macro',
    errors: {
      macroNotEnabled: "La macro n'est pas activée",
      macroNotFound: 'Macro introuvable',
      macroNoActions: "La macro n'a aucune action",
      executeFailed: "Échec de l'exécution de la macro",
      noMacroToExport: 'Aucune macro ouverte à exporter',
      exportFailed: "Échec de l'export de la macro",
    },
  },
  radialMenu: {
    close: 'Fermer le catalogue',
    mouseActions: { title: 'Souris', click: 'Clic', movement: 'Déplacement', advanced: 'Avancé' },
    simpleKeyboard: { title: 'Clavier', key: 'Touche(s)', text: 'Texte' },
    mediaCapture: { title: 'Écran', screenCapture: 'Imp écran', ocr: 'OCR', imageRecognition: 'Reconnaissance image' },
    systemWindows: {
      title: 'Système',
      commands: 'Commandes',
      settings: 'Réglages',
      window: 'Fenêtre',
      systemNavigation: 'Navigation',
    },
    keyboardShortcuts: { title: 'Logiciel', launchApp: 'Lancer logiciel' },
    filesClipboard: { title: 'Alertes', notification: 'Notification', playSound: 'Jouer un son' },
    runMacro: { title: 'Lancer une macro' },
  },
  createAutomationModal: {
    title: 'Nouvelle automatisation',
    viewAll: 'Voir tous',
    blank: {
      title: 'Créer une macro vierge',
      description: 'Partez de zéro et ajoutez vos actions une à une.',
      defaultName: 'Nouvelle macro',
    },
    ai: {
      title: "Demander à l'IA",
      description: 'Décrivez ce que vous voulez automatiser.',
      soon: 'Bientôt',
    },
    record: {
      title: 'Enregistrer mes actions',
      description: 'Faites-le une fois, Velto le refera pour vous.',
    },
  },
  views: {
    macros: {
      permanentTabTitle: 'Liste',
      listView: 'Vue liste',
      nodesView: 'Vue en nœuds',
      executions: 'Exécutions',
      listViewUnavailableLabel: 'Indisponible',
      listViewUnavailableReason: 'La macro contient des conditions qui ne peuvent pas être affichées en vue liste',
    },
  },
  graphEditor: {
    hoverMenu: {
      executeFailed: "Échec de l'exécution de l'action",
    },
  },
  history: {
    errors: {
      failedToOpenMacro: "Impossible d'ouvrir la macro",
    },
  },
}

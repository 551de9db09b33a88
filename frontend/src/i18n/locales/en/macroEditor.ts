export default {
  macroEditor: {
    run: 'Run',
    stop: 'Stop',
    addAction: 'Add an action',
    addActionHint: 'Click to add a new action...',
    moreActions: 'More actions',
    modifyAllDelays: 'Change all delays',
    fileExported: 'The file {fileName} was exported',
    delaysAccelerated: 'All delays were sped up by {multiplier}',
    delaysSlowed: 'All delays were slowed down by {multiplier}',
    noDelaysFound: 'No delay found',
    saved: 'Saved',
    graphUnavailable: 'Node editing is not available yet.',
    graphUnavailableHint: 'Switch back to the list view to edit this macro.',
    closeError: 'Close the error message',
  },
  tabs: {
    actions: 'Actions',
    stopExecution: 'Stop the run',
    recentFiles: 'Recent files',
    export: 'Export',
    defaultMacroName: 'macro',
    errors: {
      macroNotEnabled: 'The macro is not enabled',
      macroNotFound: 'Macro not found',
      macroNoActions: 'The macro has no actions',
      executeFailed: 'The macro could not be run',
      noMacroToExport: 'No open macro to export',
      exportFailed: 'The macro could not be exported',
    },
  },
  radialMenu: {
    close: 'Close the catalogue',
    mouseActions: { title: 'Mouse', click: 'Click', movement: 'Movement', advanced: 'Advanced' },
    simpleKeyboard: { title: 'Keyboard', key: 'Key(s)', text: 'Text' },
    mediaCapture: { title: 'Screen', screenCapture: 'Screenshot', ocr: 'OCR', imageRecognition: 'Image recognition' },
    systemWindows: {
      title: 'System',
      commands: 'Commands',
      settings: 'Settings',
      window: 'Window',
      systemNavigation: 'Navigation',
    },
    keyboardShortcuts: { title: 'Software', launchApp: 'Launch software' },
    filesClipboard: { title: 'Alerts', notification: 'Notification', playSound: 'Play a sound' },
    runMacro: { title: 'Run a macro' },
  },
  createAutomationModal: {
    title: 'New automation',
    viewAll: 'View all',
    blank: {
      title: 'Create a blank macro',
      description: 'Start from nothing and add your actions one by one.',
      defaultName: 'New macro',
    },
    ai: {
      title: 'Ask the AI',
      description: 'Describe what you want to automate.',
      soon: 'Soon',
    },
    record: {
      title: 'Record my actions',
      description: 'Do it once, Velto does it again for you.',
    },
  },
  views: {
    macros: {
      permanentTabTitle: 'List',
      listView: 'List view',
      nodesView: 'Node view',
      executions: 'Runs',
      listViewUnavailableLabel: 'Unavailable',
      listViewUnavailableReason: 'The macro contains conditions that cannot be shown in list view',
    },
  },
  graphEditor: {
    hoverMenu: {
      executeFailed: 'Failed to execute action',
    },
  },
  history: {
    errors: {
      failedToOpenMacro: 'The macro could not be opened',
    },
  },
}

export default {
  closeDialog: {
    titleBusy: 'Macros are running',
    titleIdle: 'What would you like to do?',
    busyOne:
      '{count} execution is still active. Quitting will stop it, while leaving Velto in the background lets it continue.',
    busyMany:
      '{count} executions are still active. Quitting will stop them, while leaving Velto in the background lets them continue.',
    idle: 'You can quit Velto completely or keep it available in the notification area.',
    noTray:
      'This desktop shows no notification area: kept in the background, Velto is minimised to the taskbar instead.',
    remember: 'Remember my choice',
    cancel: 'Cancel',
    background: 'Keep in background',
    quit: 'Quit Velto',
  },
  windowControls: {
    minimize: 'Minimize',
    maximize: 'Maximize',
    restore: 'Restore',
    close: 'Close',
  },
  accessibility: {
    skipToContent: 'Skip to main content',
    fields: {
      timeUnit: 'Time unit',
      operator: 'Operator',
      operatorX: 'X operator',
      operatorY: 'Y operator',
      color: 'Color',
      compareValue: 'Comparison value',
      adjustValue: 'Adjustment value',
      value: 'Value',
      secondaryValue: 'Secondary value',
      variable: 'Variable',
      tabName: 'Tab name',
      category: 'Category',
      price: 'Price',
      sort: 'Sort',
    },
    actions: {
      moreActions: 'More actions',
      addActionHere: 'Add an action here',
      addFavorite: 'Add to favorites',
      removeFavorite: 'Remove from favorites',
      add: 'Add',
      remove: 'Remove',
      run: 'Run',
      confirm: 'Confirm',
      edit: 'Edit',
      delete: 'Delete',
      previousMonth: 'Previous month',
      nextMonth: 'Next month',
    },
  },
  components: {
    sidebar: {
      expand: 'Expand sidebar',
      collapse: 'Collapse sidebar',
      navigation: 'Main navigation',
    },
    navigation: {
      home: 'Homepage',
      macros: 'My Macros',
      visualEditor: 'Visual Editor',
      scheduler: 'Scheduler',
      marketplace: 'Marketplace',
      history: 'History',
      helpTutorials: 'Help/Tutorials',
      settings: 'Settings',
      comingSoon: 'Coming soon',
    },
  },
  views: {
    macros: {
      tabTitle: 'My Macros',
    },
    history: {
      title: 'History',
      description: 'Review the history of your macro runs',
    },
    scheduler: {
      title: 'Scheduler',
      description: 'Schedule your macros to run automatically',
    },
    helpTutorials: {
      title: 'Help & Tutorials',
      description: 'Illustrated guides to understand and use Velto',
    },
    macroFileManager: {
      createNewFile: 'Create a new file',
      openExistingFile: 'Open an existing file',
      importMacro: 'Import a macro',
      redirecting: 'Redirecting...',
    },
  },
}

export default {
  views: {
    home: {
      title: 'Welcome to Velto',
      titlePrefix: 'Welcome to',
      subtitle: 'Automate all your actions',
      newMacro: 'New macro',
      openFile: 'Open a file',
      visualEditor: 'Visual editor',
    },
  },
}

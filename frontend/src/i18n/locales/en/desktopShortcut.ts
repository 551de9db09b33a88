export default {
  desktopShortcut: {
    title: 'Desktop shortcut',
    name: 'Shortcut name',
    color: 'Icon colour',
    symbol: 'Symbol',
    symbolPlay: 'Play',
    symbolBolt: 'Bolt',
    showOverlay: 'Show the overlay on launch',
    cancel: 'Cancel',
    create: 'Create shortcut',
    created: 'Shortcut “{name}” created on the Desktop',
  },
}

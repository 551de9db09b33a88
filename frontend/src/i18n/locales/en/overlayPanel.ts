export default {
  overlayPanel: {
    running: 'Running',
    stop: 'Stop',
    search: 'Search…',
    close: 'Close the overlay',
    noMacro: 'No macro available',
    actionCount: '{count} action | {count} actions',
  },
}

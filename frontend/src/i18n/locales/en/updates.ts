export default {
  updates: {
    available: 'Velto {version} is available',
    updateNow: 'Update',
    later: 'Later',
    downloading: 'Downloading…',
    downloadingPercent: 'Downloading… {percent}%',
    busy: 'A macro is running. Stop it or wait for it to finish, then try again.',
    installFailed: 'The installation failed. Please try again later.',
  },
}

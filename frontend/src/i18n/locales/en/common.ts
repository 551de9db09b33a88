export default {
  common: {
    close: 'Close',
    error: 'Error: {message}',
    cancel: 'Cancel',
    confirm: 'Confirm',
    active: 'Active',
    save: 'Save',
    create: 'Create',
    loading: 'Loading...',
    noData: 'No data',
    noDataDescription: 'No data available at the moment.',
    previous: 'Previous',
    next: 'Next',
    categories: {
      files: 'Files',
      scripts: 'Scripts',
      other: 'Other',
    },
  },
  shortcuts: {
    modes: {
      global: 'Global',
      backgroundOnly: 'Background only',
    },
  },
  notifications: {
    errors: {
      generic: 'An unexpected error occurred',
      fileCreate: 'Unable to create file',
      fileOpen: 'Unable to open file',
      fileSave: 'Unable to save file',
      invalidFormat: 'Invalid file format',
      shortcut: 'Keyboard shortcut error',
    },
  },
  marketplaceNotice: {
    downloadStarted: 'Download of "{title}" started',
  },
  recentFilesModal: {
    title: 'Recent files',
    browse: 'Browse...',
  },
}

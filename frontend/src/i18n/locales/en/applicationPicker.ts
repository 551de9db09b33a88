export default {
  editors: {
    applicationLaunch: {
      selectApp: 'Select an application',
      processModal: {
        title: 'Select an application',
        subtitle: 'Choose the application the action applies to.',
        searchPlaceholder: 'Search by application name...',
        refresh: 'Refresh',
        loading: 'Loading applications...',
        noProcesses:
          'No open application found. Open the application (even minimised to the taskbar) and refresh, or pick its executable file with “Browse”.',
        untitledWindow: 'Untitled window',
        lastUsed: 'Last used',
        tabs: { all: 'All', recent: 'Recently used', system: 'System', other: 'Others' },
        sections: { recent: 'Recently used', system: 'System applications', other: 'Other applications' },
      },
    },
  },
}

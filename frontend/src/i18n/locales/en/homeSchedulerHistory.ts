// Scheduler and history words that the Home view's panels show as well.
export default {
  scheduler: {
    type: { absolute: 'Scheduled', relative: 'Delay' },
    status: { inactive: 'Inactive', notScheduled: 'Not scheduled', expired: 'Expired' },
    actions: { delete: 'Delete' },
    stats: { execution: 'run', executions: 'runs' },
    duration: {
      days: { short: 'd' },
      hours: { short: 'h' },
      minutes: { short: 'min' },
    },
  },
  history: {
    table: {
      success: 'Success',
      stopped: 'Stopped',
      failed: 'Failed',
      scheduled: 'Scheduled',
      manual: 'Manual',
    },
  },
}

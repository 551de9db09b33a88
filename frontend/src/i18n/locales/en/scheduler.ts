// The Scheduler view, and the scheduler words the Home view's widgets show.
export default {
  scheduler: {
    stats: {
      title: 'Dashboard',
      activeTasks: 'Active tasks',
      activeCaptionSingular: 'active schedule',
      activeCaptionPlural: 'active schedules',
      nextExecution: 'Next execution',
      today: 'Today',
      tomorrow: 'Tomorrow',
      weeklyExecutions: 'Last 7 days',
      execution: 'execution',
      executions: 'executions',
      executionsLabel: 'Executions',
      successRate: 'Success rate',
      successRateLabel: 'Success',
      successful: 'Successful',
      failed: 'Failed',
      total: 'Total',
    },
    duration: {
      in: 'In',
      days: { short: 'd' },
      hours: { short: 'h' },
      minutes: { short: 'min' },
    },
    planning: { title: 'Schedules' },
    empty: {
      title: 'No scheduled tasks',
      description: 'Create a task to automate macro execution.',
    },
    actions: {
      createFirstTask: 'Create First Task',
      createTask: 'New Task',
      delete: 'Delete',
    },
    type: { absolute: 'Scheduled', relative: 'Delayed' },
    status: { inactive: 'Inactive', notScheduled: 'Not scheduled', expired: 'Expired' },
    tooltips: {
      macroTag: 'Executed macro',
      executionDate: 'Scheduled date',
      executionDelay: 'Time before execution',
      executionStats: 'Number of executions and last execution date',
    },
  },
}

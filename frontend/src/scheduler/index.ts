// The scheduler: task form, timing rules, the engine and its client.
export { useScheduler, resetScheduler, TICK_MS } from './useScheduler'
export { SchedulerDatabase } from './database'
export { taskToRow, newTaskToRow, rowToTask } from './convert'
export { intervalToSeconds, secondsToLargestUnit, durationText } from './units'
export type * from './types'

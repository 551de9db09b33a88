// The page's form of a scheduled task: the stored record in camelCase, with
// the fields of each kind of schedule gathered in one object. Times are
// milliseconds since the Unix epoch; delays and intervals are whole seconds.

export type TaskType = 'absolute' | 'relative'
export type RepeatUnit = 'seconds' | 'minutes' | 'hours' | 'days'

export interface AbsoluteSchedule {
  /** "HH:MM", 24-hour local time. */
  time: string
  /** "YYYY-MM-DD", a local calendar day. */
  startDate: string
  repeat: boolean
  repeatValue: number
  repeatUnit: RepeatUnit | string
  repeatInterval?: number | null
  repeatCount?: number | null
  /** Countdown of a limited repetition: repeatCount + 1 before the first counted run. */
  currentRepetition?: number | null
}

export interface RelativeSchedule {
  /** Seconds from switching on to the first run. */
  delay: number
  repeat: boolean
  repeatInterval?: number | null
  repeatCount?: number | null
  currentRepetition?: number | null
}

export interface SchedulerTask {
  id: string
  name: string
  /** A stored macro's id, or the path of a macro file. */
  macroFilePath: string
  macroName: string
  isActive: boolean
  taskType: TaskType | string
  absoluteSchedule?: AbsoluteSchedule
  relativeSchedule?: RelativeSchedule
  lastExecution?: number | null
  nextExecution?: number | null
  executionCount: number
  failedExecutions?: number | null
  createdAt: number
  updatedAt: number
}

/** What the task dialog gives for a new task. */
export interface NewSchedulerTask {
  name: string
  macroFilePath: string
  macroName: string
  taskType: TaskType | string
  absoluteSchedule?: AbsoluteSchedule
  relativeSchedule?: RelativeSchedule
}

/** The changes the task dialog gives for an existing task. */
export type SchedulerTaskChanges = Partial<Omit<SchedulerTask, 'id'>>

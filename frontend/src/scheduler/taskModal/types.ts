// The dialog's own view of a scheduled task: the fields it edits, in the
// page's camelCase form. The task list passes its task; the dialog reads only
// these members and returns them edited.
export type TimeUnit = 'days' | 'hours' | 'minutes' | 'seconds'

export interface AbsoluteScheduleForm {
  time: string
  startDate: string
  repeat: boolean
  repeatValue: number
  repeatUnit: TimeUnit | string
  repeatInterval?: number | null
  repeatCount?: number | null
  currentRepetition?: number | null
}

export interface RelativeScheduleForm {
  delay: number
  repeat: boolean
  repeatInterval?: number | null
  repeatCount?: number | null
  currentRepetition?: number | null
}

export interface EditableTask {
  name: string
  macroFilePath: string
  macroName: string
  taskType: 'absolute' | 'relative' | string
  absoluteSchedule?: AbsoluteScheduleForm | null
  relativeSchedule?: RelativeScheduleForm | null
  [member: string]: unknown
}

/** A macro the task may run: `filePath` is the stored macro's id. */
export interface MacroChoice {
  name: string
  filePath: string
}

export interface TaskModalResult {
  name: string
  macroFilePath: string
  macroName: string
  taskType: 'absolute' | 'relative' | string
  absoluteSchedule?: AbsoluteScheduleForm
  relativeSchedule?: RelativeScheduleForm
}

export interface RepetitionValue {
  repeat: boolean
  repeatInterval?: number | null
  repeatCount?: number | null
}

export interface RepetitionEntry {
  id: string
  count?: number
  value: number
  unit: TimeUnit | string
}

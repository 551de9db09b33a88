// What the Scheduler view computes from the engine's tasks and run history:
// pure functions of the lists and "now", so the components only draw.
import type { ExecutionHistory } from '@/services/api/history'
import { durationText, intervalToSeconds } from '@/scheduler/units'
import type { AbsoluteSchedule, RelativeSchedule, SchedulerTask } from '@/scheduler/types'

type Task = Readonly<SchedulerTask>

const pad = (n: number) => String(n).padStart(2, '0')

export function dateText(ms: number): string {
  const d = new Date(ms)
  return `${pad(d.getDate())}/${pad(d.getMonth() + 1)}/${d.getFullYear()}`
}

export function dateTimeText(ms: number): string {
  const d = new Date(ms)
  return `${dateText(ms)} ${pad(d.getHours())}:${pad(d.getMinutes())}`
}

/** "YYYY-MM-DD" as "DD/MM/YYYY"; another text is shown as it is. */
export function startDateText(date: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date ?? '')
  return match ? `${match[3]}/${match[2]}/${match[1]}` : (date ?? '')
}

export function activeCount(tasks: readonly Task[]): number {
  return tasks.filter((task) => task.isActive).length
}

/** The active task that runs first; among equal moments the first in the list. */
export function nextTask(tasks: readonly Task[]): Task | undefined {
  let best: Task | undefined
  for (const task of tasks) {
    if (!task.isActive || typeof task.nextExecution !== 'number') continue
    if (!best || task.nextExecution < (best.nextExecution as number)) best = task
  }
  return best
}

export type DayWord = { kind: 'today' } | { kind: 'tomorrow' } | { kind: 'date'; text: string }

function localDay(ms: number): number {
  const d = new Date(ms)
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime()
}

export function dayWord(moment: number, now: number): DayWord {
  const day = localDay(moment)
  const today = new Date(localDay(now))
  if (day === today.getTime()) return { kind: 'today' }
  if (day === new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1).getTime())
    return { kind: 'tomorrow' }
  const d = new Date(moment)
  return { kind: 'date', text: `${pad(d.getDate())}/${pad(d.getMonth() + 1)}` }
}

export function clockText(moment: number): string {
  const d = new Date(moment)
  return `${pad(d.getHours())}:${pad(d.getMinutes())}`
}

const WEEKDAYS: Record<string, string[]> = {
  fr: ['Dim', 'Lun', 'Mar', 'Mer', 'Jeu', 'Ven', 'Sam'],
  en: ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'],
}

export function weekdayShort(date: Date, language: string): string {
  return (WEEKDAYS[language] ?? WEEKDAYS.en)[date.getDay()]
}

export interface DayPoint {
  x: string
  y: number
}

function dayKey(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
}

/** Runs per local calendar day over the week that ends today, oldest day first; a row counts its runs (at least 1). */
export function weeklySeries(rows: readonly ExecutionHistory[], now: number, language: string): DayPoint[] {
  const today = new Date(now)
  const days = [6, 5, 4, 3, 2, 1, 0].map(
    (back) => new Date(today.getFullYear(), today.getMonth(), today.getDate() - back),
  )
  const sums = new Map(days.map((day) => [dayKey(day), 0]))
  for (const row of rows) {
    if (typeof row.timestamp !== 'number') continue
    const key = dayKey(new Date(row.timestamp))
    const sum = sums.get(key)
    if (sum === undefined) continue
    const count = typeof row.execution_count === 'number' && row.execution_count > 0 ? row.execution_count : 1
    sums.set(key, sum + count)
  }
  return days.map((day) => ({ x: weekdayShort(day, language), y: sums.get(dayKey(day)) ?? 0 }))
}

export interface SuccessBreakdown {
  success: number
  failed: number
  total: number
  rate: number
}

/**
 * From the tasks' own counters. Counters written before failed manual runs
 * counted as runs may hold more failures than runs: the figures are held
 * within 0 and the total, so the rate stays between 0 and 100.
 */
export function successBreakdown(tasks: readonly Task[]): SuccessBreakdown {
  let total = 0
  let failed = 0
  for (const task of tasks) {
    total += Number(task.executionCount) || 0
    failed += Number(task.failedExecutions) || 0
  }
  failed = Math.min(Math.max(0, failed), Math.max(0, total))
  const success = Math.max(0, total - failed)
  const rate = total <= 0 ? 100 : Math.floor((success / total) * 100 + 0.5)
  return { success, failed, total, rate }
}

/** The bar chart's height for a window width. */
export function chartHeight(width: number): number {
  if (width >= 1280) return 112
  if (width >= 1024) return 96
  if (width >= 640) return 80
  return 64
}

function scheduleOf(task: Task): Readonly<AbsoluteSchedule> | Readonly<RelativeSchedule> | undefined {
  return task.taskType === 'absolute' ? task.absoluteSchedule : task.relativeSchedule
}

function countdown(schedule: { currentRepetition?: number | null; repeatCount?: number | null }) {
  return { c: Number(schedule.currentRepetition) || 0, k: Number(schedule.repeatCount) || 0 }
}

/** Whether the row shows its repetition tag. */
export function hasRepetitionTag(task: Task): boolean {
  const schedule = scheduleOf(task)
  return !!schedule && !!schedule.repeat && (Number(schedule.repeatCount) || 0) > 0
}

/** "runs still allowed / repetitions", a countdown of 0 counting as all of them. */
export function progressText(task: Task): string {
  const schedule = scheduleOf(task)
  if (!schedule) return ''
  const { c, k } = countdown(schedule)
  return `${Math.min(c === 0 ? k : c, k)}/${k}`
}

export function repetitionTimeText(task: Task, now: number): string {
  const schedule = scheduleOf(task)
  if (!schedule) return ''
  const { c, k } = countdown(schedule)
  const inProgress = c > 0 && c <= k
  if (task.isActive && typeof task.nextExecution === 'number' && inProgress && task.nextExecution > now) {
    return durationText(task.nextExecution - now)
  }
  if (!schedule.repeat) return ''
  const interval = Number(schedule.repeatInterval) || 0
  if (task.taskType === 'absolute') {
    const abs = schedule as Readonly<AbsoluteSchedule>
    if (interval > 0) return durationText(interval * 1000)
    const seconds = intervalToSeconds(Number(abs.repeatValue) || 0, String(abs.repeatUnit ?? ''))
    return durationText(seconds * 1000)
  }
  return interval > 0 ? durationText(interval * 1000) : ''
}

export function delayText(task: Task, now: number): string {
  const schedule = task.relativeSchedule
  if (!schedule) return ''
  const { c, k } = countdown(schedule)
  const notStarted = c === k + 1
  if (task.isActive && typeof task.nextExecution === 'number' && notStarted) {
    return task.nextExecution > now ? durationText(task.nextExecution - now) : '0 s'
  }
  const delay = Number(schedule.delay) || 0
  return durationText((delay > 0 ? delay : 5) * 1000)
}

// What the Home page computes from runs, schedules and macros: pure
// functions, so the cards and panels only fetch and draw.
import type { ExecutionHistory } from '@/services/api/history'
import { countdownParts, relativeAge } from '@/services/time'
import { runSourceOf } from '@/history/runs'

export type HistoryRow = ExecutionHistory

/** A scheduled task in the page's form. */
export interface HomeTask {
  id: string
  name: string
  macroName: string
  isActive: boolean
  taskType: 'absolute' | 'relative' | string
  nextExecution?: number
}

const WEEKDAYS: Record<string, string[]> = {
  fr: ['Dim', 'Lun', 'Mar', 'Mer', 'Jeu', 'Ven', 'Sam'],
  en: ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'],
}

export function weekdayLabel(day: number, locale: string): string {
  return (WEEKDAYS[locale] ?? WEEKDAYS.en)[day]
}

export interface ChartBucket {
  x: string
  y: number
  isToday: boolean
}

function dayKey(date: Date): string {
  return `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}`
}

/** Runs per local calendar day: the three days before today, then today. */
export function chartBuckets(rows: readonly HistoryRow[], now: number, locale: string): ChartBucket[] {
  const today = new Date(now)
  const days = [3, 2, 1, 0].map((back) => new Date(today.getFullYear(), today.getMonth(), today.getDate() - back))
  const counts = new Map(days.map((day) => [dayKey(day), 0]))
  for (const row of rows) {
    const key = dayKey(new Date(row.timestamp))
    const count = counts.get(key)
    if (count !== undefined) counts.set(key, count + 1)
  }
  return days.map((day, i) => ({
    x: weekdayLabel(day.getDay(), locale),
    y: counts.get(dayKey(day)) ?? 0,
    isToday: i === 3,
  }))
}

/** Bar height within an area of `areaPx`; an empty day keeps a 2 px stub. */
export function barHeight(count: number, buckets: readonly ChartBucket[], areaPx: number): number {
  if (count === 0) return 2
  const highest = Math.max(1, ...buckets.map((bucket) => bucket.y))
  return (areaPx * count) / highest
}

/** Whole-percent share of successful runs; an empty history counts as 100. */
export function successRate(rows: readonly HistoryRow[]): number {
  if (rows.length === 0) return 100
  return Math.round((100 * rows.filter((row) => row.success === true).length) / rows.length)
}

/** "12 sec", "3 min", "2 h", "4 j" … since the newest run, or null when there is none. */
export function lastRunAge(rows: readonly HistoryRow[], now: number): string | null {
  let newest: number | undefined
  for (const row of rows) {
    if (typeof row.timestamp === 'number' && (newest === undefined || row.timestamp > newest)) newest = row.timestamp
  }
  if (newest === undefined || !Number.isFinite(new Date(newest).getTime())) return null
  const { value, unit } = relativeAge(newest, now)
  const written = unit === 's' ? 'sec' : unit === 'm' ? 'min' : unit
  return `${value} ${written}`
}

/** The active task that runs first (the scheduler's order breaks ties). */
export function nextScheduledTask(tasks: readonly HomeTask[]): HomeTask | undefined {
  let best: HomeTask | undefined
  for (const task of tasks) {
    if (!task.isActive || typeof task.nextExecution !== 'number') continue
    if (!best || task.nextExecution < (best.nextExecution as number)) best = task
  }
  return best
}

export interface CountdownPiece {
  value: number
  unit: 'days' | 'hours' | 'minutes' | 'seconds'
}

/** The parts of the time left that are not zero; null when the time has passed. */
export function nextRunPieces(target: number, now: number): CountdownPiece[] | null {
  const parts = countdownParts(target, now)
  if (!parts) return null
  const order: CountdownPiece['unit'][] = ['days', 'hours', 'minutes', 'seconds']
  return order.filter((unit) => parts[unit] > 0).map((unit) => ({ value: parts[unit], unit }))
}

export function activeTasks(tasks: readonly HomeTask[], limit = 5): HomeTask[] {
  return tasks.filter((task) => task.isActive).slice(0, limit)
}

/** Started by the scheduler rather than by hand. */
export function isScheduledRun(row: HistoryRow): boolean {
  return runSourceOf(row) === 'scheduled'
}

export { runStatus, type RunStatus } from '@/history/runs'

/** A run's length as the history panel writes it. */
export function formatDuration(seconds: number): string {
  if (seconds <= 1) return '< 1s'
  if (seconds <= 60) return `${Math.round(seconds)}s`
  const whole = Math.round(seconds)
  return `${Math.floor(whole / 60)}m ${whole % 60}s`
}

/** Stored task records in the page's form. */
export function toHomeTask(record: Record<string, unknown>): HomeTask {
  const next = record.next_execution
  return {
    id: String(record.id ?? ''),
    name: String(record.name ?? ''),
    macroName: String(record.macro_name ?? ''),
    isActive: record.is_active === true,
    taskType: String(record.task_type ?? ''),
    ...(typeof next === 'number' ? { nextExecution: next } : {}),
  }
}

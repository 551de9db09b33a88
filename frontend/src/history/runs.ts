// How the page reads one stored run: who started it, whether the user stopped
// it, and which stored macro it ran. The writers' row forms are the contract:
// the page's scheduler stores the task's UUID and the bare macro reference,
// background runs "shortcut_" + id and "macro_id:" + id, editor runs
// "editor_" + id and "macro_id:" + id.
import type { ExecutionHistory } from '@/services/api/history'

export type RunSource = 'scheduled' | 'manual'

const MACRO_REF = 'macro_id:'

export function runSourceOf(row: Pick<ExecutionHistory, 'task_id' | 'macro_file_path'>): RunSource {
  const taskId = String(row.task_id ?? '')
  const ref = String(row.macro_file_path ?? '')
  const scheduled =
    !taskId.startsWith('shortcut_') && !ref.startsWith(MACRO_REF) && taskId.includes('-') && taskId.length > 20
  return scheduled ? 'scheduled' : 'manual'
}

export function isStoppedRun(row: Pick<ExecutionHistory, 'success' | 'error_category'>): boolean {
  return row.success === false && row.error_category === 'cancelled'
}

export type RunStatus = 'success' | 'stopped' | 'failed'

/** How a run ended, as the page shows it: a run the user stopped is not a failure. */
export function runStatus(row: Pick<ExecutionHistory, 'success' | 'error_category'>): RunStatus {
  if (row.success) return 'success'
  return isStoppedRun(row) ? 'stopped' : 'failed'
}

/** The badge tone of each outcome. */
export const RUN_STATUS_TONES = { success: 'success', stopped: 'warning', failed: 'error' } as const

export function macroIdOfRun(row: Pick<ExecutionHistory, 'macro_file_path'>): string | null {
  const ref = String(row.macro_file_path ?? '')
  return ref.startsWith(MACRO_REF) ? ref.slice(MACRO_REF.length) : null
}

/** Shown length of a run whose execution_count is read as seconds. */
export function runDurationText(seconds: number): string {
  const n = Number(seconds)
  if (!(n > 1)) return '< 1s'
  if (n <= 60) return `${Math.round(n)}s`
  const whole = Math.round(n)
  return `${Math.floor(whole / 60)}m ${whole % 60}s`
}

export interface RunFigures {
  total: number
  successful: number
  failed: number
  stopped: number
  /** Whole percent of successes among the runs that were not stopped. */
  rate: number
}

export function runFigures(rows: readonly ExecutionHistory[]): RunFigures {
  const successful = rows.filter((row) => row.success === true).length
  const stopped = rows.filter(isStoppedRun).length
  const failed = rows.length - successful - stopped
  const counted = rows.length - stopped
  const rate = counted <= 0 ? 0 : Math.round((successful / counted) * 100)
  return { total: rows.length, successful, failed, stopped, rate }
}

export type PageItem = number | 'ellipsis'

/** Page buttons around the current one: 1 … c−2 … c+2 … t. */
export function pageWindow(current: number, total: number): PageItem[] {
  const items: PageItem[] = []
  const from = Math.max(2, current - 2)
  const to = Math.min(total - 1, current + 2)
  items.push(1)
  if (current - 2 > 2) items.push('ellipsis')
  for (let page = from; page <= to; page++) items.push(page)
  if (current + 2 < total - 1) items.push('ellipsis', total)
  else if (total > 1) items.push(total)
  return items.filter((item, i) => i === 0 || item !== items[i - 1])
}

// Edits of a macro's action list where rows and the delays between them share one array.
import type { EditorAction } from '@/macros'
import { convertDelayToMilliseconds, getBestUnit, type DelayValue } from './delayUnits'

export const isDelay = (a: EditorAction) => a.type === 'delay'

export function newDelay(duration = 100, unit: DelayValue['unit'] = 'ms'): EditorAction {
  return { id: crypto.randomUUID(), type: 'delay', parameters: { duration, unit }, repeat: 1 }
}

export function delayValue(action: EditorAction): DelayValue {
  const p = action.parameters ?? {}
  const duration = typeof p.duration === 'number' ? p.duration : Number(p.duration)
  const unit = p.unit === 's' || p.unit === 'min' ? p.unit : 'ms'
  return { duration: Number.isFinite(duration) ? duration : 0, unit }
}

export function delayMs(action: EditorAction): number {
  return convertDelayToMilliseconds(delayValue(action))
}

/** Full-list indices of the rows (the items that are not delays), in order. */
export function rowIndices(actions: EditorAction[]): number[] {
  const out: number[] = []
  actions.forEach((a, i) => {
    if (!isDelay(a)) out.push(i)
  })
  return out
}

/**
 * The delay items of one gap. Gap k lies before visible row k (0: the leading
 * gap, the row count: the trailing gap).
 */
export function gapDelays(actions: EditorAction[], gap: number): EditorAction[] {
  const rows = rowIndices(actions)
  const start = gap === 0 ? 0 : rows[gap - 1] + 1
  const end = gap >= rows.length ? actions.length : rows[gap]
  return actions.slice(start, end).filter(isDelay)
}

/** Where a new delay of a gap goes: right after the row before it (before the first row for the leading gap). */
export function delayInsertIndex(actions: EditorAction[], gap: number): number {
  const rows = rowIndices(actions)
  if (rows.length === 0) return actions.length
  if (gap === 0) return rows[0]
  return rows[Math.min(gap, rows.length) - 1] + 1
}

/** Where a new row of a gap goes: right before the next row, after the delays that follow the row above. */
export function rowInsertIndex(actions: EditorAction[], gap: number): number {
  const rows = rowIndices(actions)
  return gap < rows.length ? rows[gap] : actions.length
}

/** A copy of a row with a new id, directly after the row (before the delay that follows it). */
export function duplicateRow(actions: EditorAction[], id: string): EditorAction[] {
  const index = actions.findIndex((a) => a.id === id)
  if (index < 0) return actions
  const copy = structuredClone(actions[index]) as EditorAction
  copy.id = crypto.randomUUID()
  return [...actions.slice(0, index + 1), copy, ...actions.slice(index + 1)]
}

export interface RowMove {
  /** The list with the row in its new place; the delays stay where they were. */
  actions: EditorAction[]
  /** The list before the move, which a cancelled choice brings back. */
  previous: EditorAction[]
  /** Ids of the delays that were directly before and after the moved row. */
  before: string[]
  after: string[]
}

export type DelayChoice = 'keep-before' | 'keep-after' | 'merge' | 'delete'

function adjacentDelays(actions: EditorAction[], index: number, step: 1 | -1): string[] {
  const ids: string[] = []
  for (let i = index + step; i >= 0 && i < actions.length && isDelay(actions[i]); i += step) ids.push(actions[i].id)
  return step === -1 ? ids.reverse() : ids
}

/**
 * Moves visible row `from` so that it becomes visible row `to`. Only the row
 * moves: the delays around its old place stay there (the gap it leaves then
 * holds both until the user chooses what to keep) and the delay of the gap it
 * lands in stays with the row above that gap. So every wait keeps its length
 * and none is counted twice. Moves from or to a row that does not exist, and
 * moves onto the row's own place, give null.
 */
export function moveRow(actions: EditorAction[], from: number, to: number): RowMove | null {
  const rows = rowIndices(actions)
  if (!Number.isInteger(from) || !Number.isInteger(to)) return null
  if (from < 0 || from >= rows.length || to < 0 || to >= rows.length || from === to) return null
  const index = rows[from]
  const row = actions[index]
  const rest = [...actions.slice(0, index), ...actions.slice(index + 1)]
  const at = rowInsertIndex(rest, to)
  return {
    actions: [...rest.slice(0, at), row, ...rest.slice(at)],
    previous: actions,
    before: adjacentDelays(actions, index, -1),
    after: adjacentDelays(actions, index, 1),
  }
}

/** The list after a row move, for callers that apply moves as list-to-list functions. */
export function moveRowActions(actions: EditorAction[], from: number, to: number): EditorAction[] | null {
  return moveRow(actions, from, to)?.actions ?? null
}

export function needsDelayChoice(move: RowMove): boolean {
  return move.before.length > 0 || move.after.length > 0
}

/**
 * Applies the user's choice to the delays a moved row left behind, by id, on
 * the list as it is now. Ids that no longer exist are passed over.
 */
export function applyDelayChoice(
  actions: EditorAction[],
  move: Pick<RowMove, 'before' | 'after'>,
  choice: DelayChoice,
): EditorAction[] {
  const present = new Set(actions.map((a) => a.id))
  const before = move.before.filter((id) => present.has(id))
  const after = move.after.filter((id) => present.has(id))
  let drop: string[]
  let merged: EditorAction | null = null
  switch (choice) {
    case 'keep-before':
      drop = after
      break
    case 'keep-after':
      drop = before
      break
    case 'delete':
      drop = [...before, ...after]
      break
    case 'merge': {
      const all = [...before, ...after]
      if (all.length === 0) return actions
      const keep = actions.find((a) => a.id === all[0]) as EditorAction
      const total = all.reduce((sum, id) => sum + delayMs(actions.find((a) => a.id === id) as EditorAction), 0)
      const best = getBestUnit(total)
      merged = { ...keep, parameters: { ...keep.parameters, duration: best.duration, unit: best.unit } }
      drop = all.slice(1)
      break
    }
  }
  return actions.filter((a) => !drop.includes(a.id)).map((a) => (merged && a.id === merged.id ? merged : a))
}

/**
 * Moves the delay at full-list index `from` to `to` (an index of the list
 * before the move), then joins it with delays it now touches into one delay
 * of their sum.
 */
export function moveDelay(actions: EditorAction[], from: number, to: number): EditorAction[] {
  if (from < 0 || from >= actions.length || !isDelay(actions[from]) || to < 0 || to > actions.length) return actions
  const item = actions[from]
  const rest = [...actions.slice(0, from), ...actions.slice(from + 1)]
  const at = to > from ? to - 1 : to
  const list = [...rest.slice(0, at), item, ...rest.slice(at)]
  let start = at
  let end = at
  while (start > 0 && isDelay(list[start - 1])) start -= 1
  while (end < list.length - 1 && isDelay(list[end + 1])) end += 1
  if (start === end) return list
  const total = list.slice(start, end + 1).reduce((sum, a) => sum + delayMs(a), 0)
  if (total <= 0) return list
  const best = getBestUnit(total)
  return [...list.slice(0, start), newDelay(best.duration, best.unit), ...list.slice(end + 1)]
}

/**
 * Where a dragged delay lands, as a full-list index: `gap` as in `gapDelays`.
 * The leading gap is before the first row; every other gap is after the row
 * above it and after the delays that follow that row.
 */
export function delayDestination(actions: EditorAction[], gap: number): number {
  const rows = rowIndices(actions)
  if (rows.length === 0) return actions.length
  if (gap <= 0) return rows[0]
  if (gap >= rows.length) return actions.length
  return rows[gap]
}

export const SPEED_FACTORS = [
  { label: 'x1.25', factor: 1.25 },
  { label: 'x1.5', factor: 1.5 },
  { label: 'x2', factor: 2 },
  { label: '/2', factor: 0.5 },
] as const

/**
 * Divides every positive delay by `factor`. A result that is whole in its unit
 * keeps the unit; any other becomes whole milliseconds, since the engine runs
 * only whole durations. Answers the new list and how many delays changed.
 */
export function modifyAllDelays(actions: EditorAction[], factor: number): { actions: EditorAction[]; changed: number } {
  let changed = 0
  const next = actions.map((a) => {
    if (!isDelay(a)) return a
    const raw = a.parameters?.duration
    const duration = typeof raw === 'number' ? raw : typeof raw === 'string' && raw.trim() !== '' ? Number(raw) : NaN
    if (!Number.isFinite(duration) || duration <= 0) return a
    const unit = a.parameters?.unit
    const divided = duration / factor
    changed += 1
    if ((unit === 's' || unit === 'min') && Number.isInteger(divided))
      return { ...a, parameters: { ...a.parameters, duration: divided } }
    const ms = Math.round(
      convertDelayToMilliseconds({ duration, unit: typeof unit === 'string' ? unit : 'ms' }) / factor,
    )
    return { ...a, parameters: { ...a.parameters, duration: ms, unit: 'ms' } }
  })
  return { actions: changed > 0 ? next : actions, changed }
}

/** The toast after "modify all delays": its catalogue key, kind and multiplier text. */
export function modifyAllDelaysToast(
  factor: number,
  changed: number,
): { key: string; type: 'success' | 'info'; multiplier: string } {
  const multiplier = factor === 0.5 ? '2x' : `x${factor}`
  if (changed === 0) return { key: 'macroEditor.noDelaysFound', type: 'info', multiplier }
  return { key: factor > 1 ? 'macroEditor.delaysAccelerated' : 'macroEditor.delaysSlowed', type: 'success', multiplier }
}

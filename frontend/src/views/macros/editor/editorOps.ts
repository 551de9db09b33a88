// The editor's edits of a tab's action list that come from the root view:
// catalogue insertions and type changes, the speed factor applied to every
// delay, the name of a new blank macro and of an exported file.
import type { EditorAction } from '@/macros/types'

export type CatalogueMode =
  | { kind: 'append' }
  /** After visible row `slot` (-1: before the first row; the row count: after the last). */
  | { kind: 'insert'; slot: number }
  | { kind: 'change-type'; actionId: string }

const isDelay = (action: EditorAction) => action.type === 'delay'

/** "{base} n" with the smallest n from 1 that no existing name has. */
export function nextBlankName(existing: Iterable<string>, base: string): string {
  const taken = new Set(existing)
  for (let n = 1; ; n++) {
    const name = `${base} ${n}`
    if (!taken.has(name)) return name
  }
}

/**
 * The list with the new action placed as the mode says. An insertion after a
 * row lands after the delays that follow it, that is right before the next
 * row; before the first row it lands directly before that row.
 */
export function placeAction(actions: EditorAction[], created: EditorAction, mode: CatalogueMode): EditorAction[] {
  if (mode.kind === 'change-type') {
    return actions.map((action) => {
      if (action.id !== mode.actionId) return action
      const changed: EditorAction = {
        ...action,
        type: created.type,
        category: created.category,
        description: '',
        parameters: created.parameters,
      }
      return changed
    })
  }
  const next = [...actions]
  if (mode.kind === 'append') {
    next.push(created)
    return next
  }
  const rowIndices = actions.flatMap((action, index) => (isDelay(action) ? [] : [index]))
  if (rowIndices.length === 0 || mode.slot >= rowIndices.length - 1) {
    next.push(created)
    return next
  }
  const target = mode.slot < 0 ? rowIndices[0] : rowIndices[mode.slot + 1]
  next.splice(target, 0, created)
  return next
}

export interface DelayScaling {
  actions: EditorAction[]
  changed: number
}

function positiveDuration(value: unknown): number | null {
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(number) && number > 0 ? number : null
}

/** Every delay's duration divided by the factor: whole milliseconds, seconds and minutes as they fall. */
export function scaleDelays(actions: EditorAction[], factor: number): DelayScaling {
  let changed = 0
  const scaled = actions.map((action) => {
    if (!isDelay(action)) return action
    const duration = positiveDuration(action.parameters?.duration)
    if (duration === null) return action
    const unit = action.parameters.unit
    const divided = duration / factor
    const value = unit === undefined || unit === 'ms' ? Math.round(divided) : divided
    changed++
    return { ...action, parameters: { ...action.parameters, duration: value } }
  })
  return { actions: changed > 0 ? scaled : actions, changed }
}

export const SPEED_FACTORS = [
  { label: 'x1.25', value: 1.25 },
  { label: 'x1.5', value: 1.5 },
  { label: 'x2', value: 2 },
  { label: '/2', value: 0.5 },
] as const

/** The text the toast names for a factor: "2x" for the halving, "x" and the factor otherwise. */
export function factorName(factor: number): string {
  return factor === 0.5 ? '2x' : `x${factor}`
}

/** The visible rows: every action that is not a delay. */
export function countRows(actions: EditorAction[]): number {
  return actions.reduce((count, action) => (isDelay(action) ? count : count + 1), 0)
}

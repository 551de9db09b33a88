// The edits of a tab's action list that come from the root view: catalogue
// insertions and type changes.
import type { EditorAction } from '@/macros/types'
import { rowInsertIndex } from '../list'

export type CatalogueMode =
  | { kind: 'append' }
  /** After visible row `slot` (-1: before the first row; the row count: after the last). */
  | { kind: 'insert'; slot: number }
  | { kind: 'change-type'; actionId: string }

const isDelay = (action: EditorAction) => action.type === 'delay'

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
  next.splice(rowInsertIndex(actions, mode.slot + 1), 0, created)
  return next
}

/** The visible rows: every action that is not a delay. */
export function countRows(actions: EditorAction[]): number {
  return actions.reduce((count, action) => (isDelay(action) ? count : count + 1), 0)
}

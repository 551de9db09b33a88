// Between the editor's form of a macro and the stored records.
import { toEditorActionType, toStoredActionType } from './actionTypes'
import type { EditorAction, Macro, MacroActionRow, MacroContent, MacroGraph } from './types'

export const DEFAULT_ICON_NAME = 'KivoIcon'
export const DEFAULT_ICON_COLOR = 'blue'
export const DEFAULT_EXECUTION_MODE = 'debounce'

function newId(): string {
  return crypto.randomUUID()
}

/** A new macro's record with the page's defaults; never opened, no shortcut. */
export function newMacroRecord(name: string, id: string = newId(), now: number = Date.now()): Macro {
  return {
    id,
    name,
    created_at: now,
    updated_at: now,
    is_favorite: false,
    is_enabled: true,
    version: 1,
    tags: '',
    execution_count: 0,
    icon_name: DEFAULT_ICON_NAME,
    icon_color: DEFAULT_ICON_COLOR,
    execution_mode: DEFAULT_EXECUTION_MODE,
    actions_count: 0,
    graph_json: null,
  }
}

export interface MacroRecords {
  macro: Macro
  actions: MacroActionRow[]
}

// The stored count is an integer; a count typed with a fraction would have
// the whole save refused, so it is rounded, and one below 1 means "once".
function repeatCount(value: unknown): number | undefined {
  const count = Math.round(Number(value))
  return Number.isFinite(count) && count >= 1 ? count : undefined
}

/**
 * The records that store a content. Every action gets a fresh id on every
 * save: rows are rewritten whole, so an id says nothing across saves.
 */
export function buildMacroRecord(content: MacroContent, id?: string): MacroRecords {
  const now = Date.now()
  const macro = newMacroRecord(content.name, id ?? newId(), now)
  macro.graph_json = content.graph ? JSON.stringify(content.graph) : null
  if (content.graph) return { macro, actions: [] }
  const actions = content.actions.map((action, index): MacroActionRow => {
    const row: MacroActionRow = {
      id: newId(),
      macro_id: macro.id,
      action_type: toStoredActionType(action.type),
      parameters: JSON.stringify(action.parameters ?? {}),
      position: index,
      position_x: action.positionX ?? null,
      position_y: action.positionY ?? null,
      is_enabled: action.isEnabled ?? true,
      created_at: now,
      updated_at: now,
    }
    if (action.category !== undefined) row.category = action.category
    if (action.description !== undefined) row.description = action.description
    const repeat = repeatCount(action.repeat)
    if (repeat !== undefined) row.repeat_count = repeat
    return row
  })
  return { macro, actions }
}

function parseGraph(text: string): MacroGraph | undefined {
  try {
    return JSON.parse(text) as MacroGraph
  } catch {
    return undefined
  }
}

// A text that is JSON but not an object is what the engine runs as no
// parameters at all; the editor shows it the same way.
function parseParameters(text: string): EditorAction['parameters'] {
  const value: unknown = JSON.parse(text)
  return value !== null && typeof value === 'object' && !Array.isArray(value)
    ? (value as EditorAction['parameters'])
    : {}
}

/**
 * The editor's content of a stored macro. Stored graph text that does not
 * parse loads the rows as a list rather than losing the macro. Sorts `rows`
 * in place; throws when a row's parameters are not JSON.
 */
export function loadMacroContent(macro: Pick<Macro, 'name' | 'graph_json'>, rows: MacroActionRow[]): MacroContent {
  if (typeof macro.graph_json === 'string') {
    const graph = parseGraph(macro.graph_json)
    if (graph !== undefined) return { name: macro.name, actions: [], graph }
  }
  rows.sort((a, b) => a.position - b.position)
  const actions = rows.map((row): EditorAction => {
    const action: EditorAction = {
      id: row.id,
      type: toEditorActionType(row.action_type),
      parameters: parseParameters(row.parameters),
      isEnabled: row.is_enabled ?? true,
    }
    if (row.category) action.category = row.category
    if (row.description) action.description = row.description
    if (row.repeat_count) action.repeat = row.repeat_count
    if (typeof row.position_x === 'number') action.positionX = row.position_x
    if (typeof row.position_y === 'number') action.positionY = row.position_y
    return action
  })
  return { name: macro.name, actions }
}

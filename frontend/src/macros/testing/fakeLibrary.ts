// An in-memory macro library behind the fake shell, for page tests: it answers
// the macro commands as the back end does (records copied in and out, the
// action count computed on read as it does, "Macro not found" for an unknown id).
import type { FakeShell } from '@/shell/fake'
import { newMacroRecord } from '../records'
import type { Macro, MacroActionRow, MacroWithActions } from '../types'

export interface FakeLibrary {
  macros: Map<string, Macro>
  actions: Map<string, MacroActionRow[]>
  /** Adds a stored macro (page defaults for what is not given) and answers it. */
  add(partial: Partial<Macro> & { name: string }, actions?: Partial<MacroActionRow>[]): Macro
  stored(id: string): Macro | undefined
}

const NOT_FOUND = { category: 'element_not_found', message: 'Macro not found' }

// The back end reads records strictly: these keys must be there, and its
// integers must be whole numbers.
const MACRO_REQUIRED = [
  'id',
  'name',
  'created_at',
  'updated_at',
  'is_favorite',
  'is_enabled',
  'version',
  'tags',
  'execution_count',
  'icon_name',
  'icon_color',
  'execution_mode',
  'actions_count',
]
const MACRO_INTEGERS = ['created_at', 'updated_at', 'last_opened', 'version', 'execution_count', 'actions_count']
const ACTION_REQUIRED = [
  'id',
  'macro_id',
  'action_type',
  'parameters',
  'position',
  'is_enabled',
  'created_at',
  'updated_at',
]
const ACTION_INTEGERS = ['repeat_count', 'position', 'created_at', 'updated_at']

function checked(record: unknown, what: string, required: string[], integers: string[]): void {
  const fields = (record ?? {}) as Record<string, unknown>
  for (const key of required) {
    if (fields[key] === undefined || fields[key] === null) throw `invalid args: missing field \`${key}\` in ${what}`
  }
  for (const key of integers) {
    const value = fields[key]
    if (value !== undefined && value !== null && !Number.isInteger(value))
      throw `invalid args: ${what}.${key} is not an integer`
  }
}

const checkMacro = (record: unknown) => checked(record, 'Macro', MACRO_REQUIRED, MACRO_INTEGERS)
const checkActions = (rows: unknown) => {
  for (const row of rows as unknown[]) checked(row, 'MacroAction', ACTION_REQUIRED, ACTION_INTEGERS)
}

function copy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T
}

export function installFakeLibrary(shell: FakeShell): FakeLibrary {
  const macros = new Map<string, Macro>()
  const actions = new Map<string, MacroActionRow[]>()
  let serial = 0

  // Rows, or for a graph macro its nodes other than the start.
  const countOf = (macro: Macro): number => {
    const rows = actions.get(macro.id)?.length ?? 0
    if (rows > 0 || !macro.graph_json) return rows
    try {
      const nodes = (JSON.parse(macro.graph_json) as { nodes?: { id?: unknown }[] }).nodes
      return Array.isArray(nodes) ? nodes.filter((node) => node?.id !== 'start').length : 0
    } catch {
      return 0
    }
  }
  const withCount = (macro: Macro): Macro => ({ ...copy(macro), actions_count: countOf(macro) })
  const need = (id: unknown): Macro => {
    const macro = macros.get(String(id))
    if (!macro) throw NOT_FOUND
    return macro
  }

  const library: FakeLibrary = {
    macros,
    actions,
    add(partial, rows = []) {
      serial++
      const macro: Macro = {
        ...newMacroRecord(partial.name, partial.id ?? `macro-${serial}`, 1_000 + serial),
        ...partial,
      }
      macros.set(macro.id, copy(macro))
      actions.set(
        macro.id,
        rows.map((row, position) => ({
          id: `${macro.id}-a${position}`,
          macro_id: macro.id,
          action_type: 'left_click',
          parameters: '{}',
          position,
          is_enabled: true,
          created_at: macro.created_at,
          updated_at: macro.updated_at,
          ...row,
        })),
      )
      return withCount(macro)
    },
    stored: (id) => (macros.has(id) ? withCount(macros.get(id) as Macro) : undefined),
  }

  shell.handle('get_all_macros', () => [...macros.values()].sort((a, b) => b.updated_at - a.updated_at).map(withCount))
  shell.handle('get_macro_with_actions', ({ macroId }): MacroWithActions => {
    const macro = need(macroId)
    return { macro_info: withCount(macro), actions: copy(actions.get(macro.id) ?? []) }
  })
  shell.handle('create_macro', ({ macroData }) => {
    checkMacro(macroData)
    const macro = copy(macroData as unknown as Macro)
    macros.set(macro.id, macro)
    actions.set(macro.id, [])
    return macro.id
  })
  shell.handle('update_macro', ({ macroData }) => {
    checkMacro(macroData)
    const macro = copy(macroData as unknown as Macro)
    need(macro.id)
    macros.set(macro.id, macro)
    return null
  })
  shell.handle('delete_macro', ({ macroId }) => {
    need(macroId)
    macros.delete(String(macroId))
    actions.delete(String(macroId))
    return null
  })
  shell.handle('duplicate_macro', ({ macroId, duplicateName }) => {
    const source = need(macroId)
    serial++
    const id = `copy-${serial}`
    macros.set(id, { ...copy(source), id, name: String(duplicateName), is_favorite: false, shortcut: null })
    actions.set(
      id,
      copy(actions.get(source.id) ?? []).map((row, i) => ({ ...row, id: `${id}-a${i}`, macro_id: id })),
    )
    return id
  })
  shell.handle('save_macro_with_actions', ({ macroData, actions: rows }) => {
    checkMacro(macroData)
    checkActions(rows)
    const macro = copy(macroData as unknown as Macro)
    macros.set(macro.id, macro)
    actions.set(macro.id, copy(rows as unknown as MacroActionRow[]))
    return macro.id
  })
  shell.handle('save_macro_actions', ({ macroId, actions: rows }) => {
    checkActions(rows)
    need(macroId)
    actions.set(String(macroId), copy(rows as unknown as MacroActionRow[]))
    return null
  })
  shell.handle('update_macro_shortcut', ({ params }) => {
    const { macroId, shortcut, executionMode } = params as {
      macroId: string
      shortcut: string | null
      executionMode?: string
    }
    const macro = need(macroId)
    macro.shortcut = shortcut
    macro.execution_mode = executionMode ?? 'debounce'
    return null
  })
  shell.handle('update_macro_icon', ({ macroId, iconName, iconColor }) => {
    const macro = need(macroId)
    macro.icon_name = String(iconName)
    macro.icon_color = String(iconColor)
    return null
  })
  shell.handle('apply_is_enabled_migration', () => null)
  shell.handle('get_last_execution_by_macro', () => ({}))
  return library
}

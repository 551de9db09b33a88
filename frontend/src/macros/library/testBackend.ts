// An in-memory stand-in for the macro commands, for the library's page
// tests: it keeps its own records, answers the commands the library sends
// and refuses an unknown id the way the back end does.
import type { Macro } from '@/macros/types'
import type { CommandHandler } from '@/shell/fake'

const NOT_FOUND = { category: 'element_not_found', message: 'Macro not found' }

export function storedMacro(id: string, over: Partial<Macro> = {}): Macro {
  return {
    id,
    name: `Macro ${id}`,
    created_at: 1_000,
    updated_at: 1_000,
    last_opened: null,
    is_favorite: false,
    is_enabled: true,
    folder_id: null,
    version: 1,
    tags: '',
    execution_count: 0,
    icon_name: 'KivoIcon',
    icon_color: 'blue',
    shortcut: null,
    execution_mode: 'debounce',
    actions_count: 0,
    graph_json: null,
    ...over,
  }
}

export interface LibraryBackend {
  macros: Map<string, Macro>
  lastRun: Record<string, number>
  commands: Record<string, CommandHandler>
}

export function libraryBackend(initial: readonly Macro[]): LibraryBackend {
  const macros = new Map(initial.map((macro) => [macro.id, { ...macro }]))
  const lastRun: Record<string, number> = {}
  let next = 1
  const found = (id: unknown): Macro => {
    const macro = macros.get(String(id))
    if (!macro) throw NOT_FOUND
    return macro
  }
  const commands: Record<string, CommandHandler> = {
    get_all_macros: () => [...macros.values()].sort((a, b) => b.updated_at - a.updated_at).map((m) => ({ ...m })),
    get_macro_with_actions: ({ macroId }) => ({ macro_info: { ...found(macroId) }, actions: [] }),
    update_macro: ({ macroData }) => {
      const record = macroData as Macro
      found(record.id)
      macros.set(record.id, { ...record })
      return null
    },
    delete_macro: ({ macroId }) => {
      found(macroId)
      macros.delete(String(macroId))
      return null
    },
    duplicate_macro: ({ macroId, duplicateName }) => {
      const source = found(macroId)
      const id = `copy-${next++}`
      macros.set(id, { ...source, id, name: String(duplicateName), is_favorite: false, updated_at: Date.now() })
      return id
    },
    update_macro_icon: ({ macroId, iconName, iconColor }) => {
      const macro = found(macroId)
      macro.icon_name = String(iconName)
      macro.icon_color = String(iconColor)
      return null
    },
    update_macro_shortcut: ({ params }) => {
      const { macroId, shortcut, executionMode } = params as {
        macroId: string
        shortcut: string | null
        executionMode: string
      }
      const macro = found(macroId)
      macro.shortcut = shortcut
      macro.execution_mode = executionMode
      return null
    },
    apply_is_enabled_migration: () => null,
    get_last_execution_by_macro: () => ({ ...lastRun }),
    list_native_shortcuts: () => [],
    export_macro_to_json: ({ macroId }) => {
      const macro = found(macroId)
      return JSON.stringify(
        { actions: [], graph: null, metadata: { velto_export_version: '1.0' }, name: macro.name },
        null,
        2,
      )
    },
    import_macro_from_json: ({ jsonContent }) => {
      const document = JSON.parse(String(jsonContent)) as { name: string }
      const id = `imported-${next++}`
      macros.set(id, storedMacro(id, { name: document.name, updated_at: Date.now() }))
      return id
    },
    import_multiple_macros_from_json: ({ jsonContent }) => {
      const document = JSON.parse(String(jsonContent)) as { macros: { name: string }[] }
      return document.macros.map((entry) => {
        const id = `imported-${next++}`
        macros.set(id, storedMacro(id, { name: entry.name, updated_at: Date.now() }))
        return id
      })
    },
  }
  return { macros, lastRun, commands }
}

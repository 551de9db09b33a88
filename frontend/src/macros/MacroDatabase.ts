// The page's one road to the stored macros. Every change is announced to all
// windows with "macros-changed" (the overlay reloads its list on it), except an
// import and an icon change, which the other windows pick up at their next load.
import { emit } from '@/shell'
import * as macrosApi from '@/services/api/macros'
import * as historyApi from '@/services/api/history'
import * as storageApi from '@/services/api/storage'
import { normalizeError } from '@/services/errors'
import type { Macro, MacroActionRow, MacroWithActions } from './types'

export const MACROS_CHANGED = 'macros-changed'
// The back end's answer for an id it does not hold.
const MACRO_NOT_FOUND = 'Macro not found'

function announce(): void {
  try {
    emit(MACROS_CHANGED).catch(() => {})
  } catch {
    // A lost announcement only delays another window's reload.
  }
}

async function logged<T>(what: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run()
  } catch (error) {
    console.error(`Error ${what}:`, error)
    throw error
  }
}

// Read-modify-write changes write back every column they read, so two of them
// on one macro at once would lose the first one's change: they wait for each
// other, macro by macro.
const queues = new Map<string, Promise<unknown>>()

function serialize<T>(macroId: string, task: () => Promise<T>): Promise<T> {
  const previous = queues.get(macroId) ?? Promise.resolve()
  const run = previous.then(task, task)
  const tail = run.catch(() => {})
  queues.set(macroId, tail)
  void tail.then(() => {
    if (queues.get(macroId) === tail) queues.delete(macroId)
  })
  return run
}

function lowered(text: unknown): string {
  return typeof text === 'string' ? text.toLowerCase() : ''
}

export class MacroDatabase {
  /**
   * Runs `task` after every earlier change of the same macro made through
   * this queue has ended, and before any later one starts. For callers that
   * read a macro and write it back whole (saving an editor tab, renaming).
   * The task must not itself call a queued method for the same macro.
   */
  static withMacro<T>(macroId: string, task: () => Promise<T>): Promise<T> {
    return serialize(macroId, task)
  }

  /** Answers the new id. */
  static createMacro(macro: Macro): Promise<string> {
    return logged('creating macro', async () => {
      const id = await macrosApi.createMacro(macro)
      announce()
      return id
    })
  }

  /** Answers the copy's id. */
  static duplicateMacro(macroId: string, name: string): Promise<string> {
    return logged('duplicating macro', async () => {
      const id = await macrosApi.duplicateMacro(macroId, name)
      announce()
      return id
    })
  }

  /** Newest update first. */
  static getAllMacros(): Promise<Macro[]> {
    return logged('getting all macros', async () => (await macrosApi.getAllMacros()) as unknown as Macro[])
  }

  /** The stored macro read by its id alone (not the whole library), or null when there is none. */
  static async getMacroById(macroId: string): Promise<Macro | null> {
    try {
      return ((await macrosApi.getMacroWithActions(macroId)).macro_info as unknown as Macro) ?? null
    } catch (error) {
      if (normalizeError(error).message === MACRO_NOT_FOUND) return null
      console.error('Error getting macro:', error)
      throw error
    }
  }

  static getMacroWithActions(macroId: string): Promise<MacroWithActions> {
    return logged(
      'getting macro with actions',
      async () => (await macrosApi.getMacroWithActions(macroId)) as unknown as MacroWithActions,
    )
  }

  /** Replaces the stored macro that has the record's id. */
  static updateMacro(macro: Macro): Promise<void> {
    return logged('updating macro', async () => {
      await macrosApi.updateMacro(macro as unknown as Record<string, unknown>)
      announce()
    })
  }

  static deleteMacro(macroId: string): Promise<void> {
    return logged('deleting macro', async () => {
      await macrosApi.deleteMacro(macroId)
      announce()
    })
  }

  // Reads the macro as stored now and writes back the changed copy; nothing
  // is written or announced when the read fails.
  private static modify(what: string, macroId: string, change: (macro: Macro) => Macro): Promise<void> {
    return serialize(macroId, () =>
      logged(what, async () => {
        const stored = await macrosApi.getMacroWithActions(macroId)
        const macro = stored.macro_info as unknown as Macro
        await macrosApi.updateMacro(change({ ...macro }) as unknown as Record<string, unknown>)
        announce()
      }),
    )
  }

  /** Marks the macro as opened now; its update time is kept. */
  static updateLastOpened(macroId: string): Promise<void> {
    return MacroDatabase.modify('updating last opened', macroId, (macro) => ({ ...macro, last_opened: Date.now() }))
  }

  static incrementExecutionCount(macroId: string): Promise<void> {
    return MacroDatabase.modify('incrementing execution count', macroId, (macro) => ({
      ...macro,
      execution_count: (macro.execution_count ?? 0) + 1,
      updated_at: Date.now(),
    }))
  }

  static toggleFavorite(macroId: string): Promise<void> {
    return MacroDatabase.modify('toggling favorite', macroId, (macro) => ({
      ...macro,
      is_favorite: !macro.is_favorite,
      updated_at: Date.now(),
    }))
  }

  static async toggleEnabled(macroId: string): Promise<void> {
    await MacroDatabase.applyIsEnabledMigration()
    await MacroDatabase.modify('toggling enabled state', macroId, (macro) => ({
      ...macro,
      is_enabled: macro.is_enabled === false,
      updated_at: Date.now(),
    }))
  }

  /** Adds the enabled flag to a database made before it existed. */
  static applyIsEnabledMigration(): Promise<void> {
    return logged('applying the enabled-flag migration', async () => {
      await storageApi.applyIsEnabledMigration()
    })
  }

  /** Macro name → time of its last run; empty when it cannot be read. */
  static async getLastExecutionByMacro(): Promise<Record<string, number>> {
    try {
      const answer = await historyApi.getLastExecutionByMacro()
      return answer && typeof answer === 'object' ? answer : {}
    } catch (error) {
      console.error('Error getting last executions:', error)
      return {}
    }
  }

  static saveMacroActions(macroId: string, actions: MacroActionRow[]): Promise<void> {
    return logged('saving macro actions', async () => {
      await macrosApi.saveMacroActions(macroId, actions)
      announce()
    })
  }

  /** Stores the macro with its whole action list in one step; answers its id. */
  static saveMacroWithActions(macro: Macro, actions: MacroActionRow[]): Promise<string> {
    return logged('saving macro with actions', async () => {
      const id = await macrosApi.saveMacroWithActions(macro, actions)
      announce()
      return id
    })
  }

  static async getFavorites(): Promise<Macro[]> {
    return (await MacroDatabase.getAllMacros()).filter((macro) => macro.is_favorite === true)
  }

  /** Macros opened at least once, newest first. */
  static async getRecentlyOpened(limit = 10): Promise<Macro[]> {
    return (await MacroDatabase.getAllMacros())
      .filter((macro) => typeof macro.last_opened === 'number' && macro.last_opened >= 0)
      .sort((a, b) => (b.last_opened as number) - (a.last_opened as number))
      .slice(0, limit)
  }

  /** Name or tags containing the query, whatever the case. */
  static async searchMacros(query: string): Promise<Macro[]> {
    const needle = query.toLowerCase()
    return (await MacroDatabase.getAllMacros()).filter(
      (macro) => lowered(macro.name).includes(needle) || lowered(macro.tags).includes(needle),
    )
  }

  static exportMacroToJson(macroId: string): Promise<string> {
    return logged('exporting macro', () => macrosApi.exportMacroToJson(macroId))
  }

  static exportMultipleMacrosToJson(macroIds: string[]): Promise<string> {
    return logged('exporting macros', () => macrosApi.exportMultipleMacrosToJson(macroIds))
  }

  static importMacroFromJson(text: string): Promise<string> {
    return logged('importing macro', () => macrosApi.importMacroFromJson(text))
  }

  static importMultipleMacrosFromJson(text: string): Promise<string[]> {
    return logged('importing macros', () => macrosApi.importMultipleMacrosFromJson(text))
  }

  static updateMacroIcon(macroId: string, iconName: string, iconColor: string): Promise<void> {
    return logged('updating macro icon', async () => {
      await macrosApi.updateMacroIcon(macroId, iconName, iconColor)
    })
  }

  /** A null shortcut removes it; an empty mode stores "debounce". */
  static updateMacroShortcut(macroId: string, shortcut: string | null, mode?: string | null): Promise<void> {
    return logged('updating macro shortcut', async () => {
      await macrosApi.updateMacroShortcut({ macroId, shortcut, executionMode: mode || 'debounce' })
      announce()
    })
  }
}

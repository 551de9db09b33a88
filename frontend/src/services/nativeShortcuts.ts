// The page's client of the global shortcut commands. It keeps no state: the
// back end's manager is the one record of what is bound.
import * as shortcutsApi from '@/services/api/shortcuts'
import type { ManagedShortcut, ShortcutTarget } from '@/services/api/shortcuts'
import { getAllMacros } from './recentMacros'

export type { ManagedShortcut } from '@/services/api/shortcuts'

function alreadyExists(error: unknown): boolean {
  const details = (error as { System?: { Permission?: { details?: unknown } } } | null)?.System?.Permission?.details
  return typeof details === 'string' && details.includes('HotKey already exists')
}

/**
 * Rebinds every global shortcut from the stored macros: all registered
 * shortcuts are released first, then each macro's own is registered (a
 * second macro on the same keys joins the first one's shortcut).
 */
async function syncFromMacros(): Promise<void> {
  try {
    const macros = await getAllMacros()
    let registered: ManagedShortcut[] = []
    try {
      registered = (await shortcutsApi.listNativeShortcuts()) ?? []
    } catch {
      registered = []
    }
    for (const shortcut of new Set(registered.map((target) => target.shortcut))) {
      try {
        await shortcutsApi.unregisterNativeShortcut(shortcut)
      } catch (err) {
        console.error('[NativeShortcuts] Failed to unregister shortcut', shortcut, err)
      }
    }
    for (const macro of macros) {
      if (typeof macro.shortcut !== 'string' || macro.shortcut.trim() === '') continue
      const target: ShortcutTarget = {
        shortcut: macro.shortcut,
        filePath: macro.id,
        fileName: macro.name,
        executionMode: macro.execution_mode || 'debounce',
        targetKind: 'macro',
      }
      try {
        await shortcutsApi.registerNativeShortcut(target)
      } catch (err) {
        try {
          if (!alreadyExists(err)) throw err
          await shortcutsApi.addShortcutTarget(target)
        } catch (failure) {
          console.error('[NativeShortcuts] Failed to register shortcut for macro', macro.id, failure)
        }
      }
    }
  } catch (err) {
    console.error('[NativeShortcuts] Sync failed:', err)
  }
}

async function findShortcutOwners(shortcut: string): Promise<ManagedShortcut[]> {
  try {
    const owners = (await shortcutsApi.findShortcutOwners(shortcut)) ?? []
    return owners.filter((owner) => owner.shortcut === shortcut)
  } catch {
    return []
  }
}

async function suspendShortcuts(): Promise<void> {
  try {
    await shortcutsApi.suspendNativeShortcuts()
  } catch (err) {
    console.error('[NativeShortcuts] Failed to suspend shortcuts:', err)
  }
}

async function resumeShortcuts(): Promise<void> {
  try {
    await shortcutsApi.resumeNativeShortcuts()
  } catch (err) {
    console.error('[NativeShortcuts] Failed to resume shortcuts:', err)
  }
}

export function useNativeShortcuts() {
  return { syncFromMacros, findShortcutOwners, suspendShortcuts, resumeShortcuts }
}

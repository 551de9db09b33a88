// The page's client of the global shortcut commands. It keeps no state: the
// back end's manager is the one record of what is bound.
import { invoke } from '@/shell'
import { getAllMacros } from './recentMacros'

export interface ManagedShortcut {
  shortcut: string
  file_path: string
  file_name: string
  enabled: boolean
  execution_mode: 'debounce' | 'instant'
  target_kind: 'macro' | 'overlay'
}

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
      registered = (await invoke<ManagedShortcut[]>('list_native_shortcuts')) ?? []
    } catch {
      registered = []
    }
    for (const shortcut of new Set(registered.map((target) => target.shortcut))) {
      try {
        await invoke('unregister_native_shortcut', { shortcut })
      } catch (err) {
        console.error('[NativeShortcuts] Failed to unregister shortcut', shortcut, err)
      }
    }
    for (const macro of macros) {
      if (typeof macro.shortcut !== 'string' || macro.shortcut.trim() === '') continue
      const args = {
        shortcut: macro.shortcut,
        filePath: macro.id,
        fileName: macro.name,
        executionMode: macro.execution_mode || 'debounce',
        targetKind: 'macro',
      }
      try {
        await invoke('register_native_shortcut', args)
      } catch (err) {
        try {
          if (!alreadyExists(err)) throw err
          await invoke('add_shortcut_target', args)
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
    const owners = (await invoke<ManagedShortcut[]>('find_shortcut_owners', { shortcut })) ?? []
    return owners.filter((owner) => owner.shortcut === shortcut)
  } catch {
    return []
  }
}

async function suspendShortcuts(): Promise<void> {
  try {
    await invoke('suspend_native_shortcuts')
  } catch (err) {
    console.error('[NativeShortcuts] Failed to suspend shortcuts:', err)
  }
}

async function resumeShortcuts(): Promise<void> {
  try {
    await invoke('resume_native_shortcuts')
  } catch (err) {
    console.error('[NativeShortcuts] Failed to resume shortcuts:', err)
  }
}

export function useNativeShortcuts() {
  return { syncFromMacros, findShortcutOwners, suspendShortcuts, resumeShortcuts }
}

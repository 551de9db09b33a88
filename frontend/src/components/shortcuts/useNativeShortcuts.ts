// The page's client of the global-shortcut commands. It keeps no state; its
// failures are logged and never reach the caller.
import { invoke } from '@/shell'

export interface ManagedShortcut {
  shortcut: string
  file_path: string
  file_name: string
  enabled: boolean
  execution_mode: string
  target_kind: string
}

interface MacroWithShortcut {
  id: string
  name: string
  shortcut?: string | null
  execution_mode?: string | null
}

function permissionDetails(error: unknown): string {
  const system = (error as { System?: { Permission?: { details?: unknown } } } | null)?.System
  const details = system?.Permission?.details
  return typeof details === 'string' ? details : ''
}

async function findShortcutOwners(shortcut: string): Promise<ManagedShortcut[]> {
  try {
    const owners = await invoke<ManagedShortcut[]>('find_shortcut_owners', { shortcut })
    return Array.isArray(owners) ? owners.filter((owner) => owner.shortcut === shortcut) : []
  } catch {
    return []
  }
}

async function suspendShortcuts(): Promise<void> {
  try {
    await invoke('suspend_native_shortcuts')
  } catch (error) {
    console.error('[NativeShortcuts] Failed to suspend shortcuts:', error)
  }
}

async function resumeShortcuts(): Promise<void> {
  try {
    await invoke('resume_native_shortcuts')
  } catch (error) {
    console.error('[NativeShortcuts] Failed to resume shortcuts:', error)
  }
}

/** Registers every macro's global shortcut again, from a clean slate. */
async function syncFromMacros(): Promise<void> {
  try {
    const macros = await invoke<MacroWithShortcut[]>('get_all_macros')
    let registered: ManagedShortcut[] = []
    try {
      registered = await invoke<ManagedShortcut[]>('list_native_shortcuts')
    } catch {
      registered = []
    }
    for (const shortcut of new Set((registered ?? []).map((entry) => entry.shortcut))) {
      await invoke('unregister_native_shortcut', { shortcut })
    }
    for (const macro of macros ?? []) {
      if (!macro.shortcut) continue
      const target = {
        shortcut: macro.shortcut,
        filePath: macro.id,
        fileName: macro.name,
        executionMode: macro.execution_mode || 'debounce',
        targetKind: 'macro',
      }
      try {
        await invoke('register_native_shortcut', target)
      } catch (error) {
        if (!permissionDetails(error).includes('HotKey already exists')) {
          console.error('[NativeShortcuts] Failed to register shortcut for macro', macro.id, error)
          continue
        }
        try {
          await invoke('add_shortcut_target', target)
        } catch (addError) {
          console.error('[NativeShortcuts] Failed to register shortcut for macro', macro.id, addError)
        }
      }
    }
  } catch (error) {
    console.error('[NativeShortcuts] Sync failed:', error)
  }
}

export function useNativeShortcuts() {
  return { findShortcutOwners, suspendShortcuts, resumeShortcuts, syncFromMacros }
}

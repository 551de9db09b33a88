// The page's client of the global shortcut commands. It keeps no state: the
// back end's manager is the one record of what is bound.
import * as shortcutsApi from '@/services/api/shortcuts'
import type { ManagedShortcut, ShortcutTarget } from '@/services/api/shortcuts'
import { getAllMacros } from '../macros/recentMacros'

export type { ManagedShortcut } from '@/services/api/shortcuts'

const POSITION_CAPTURE = 'mouse-position-capture'

/** Bindings that do not come from a macro: the overlay toggle and the editor's capture key. */
function isKept(target: ManagedShortcut): boolean {
  return target.target_kind === 'overlay' || target.file_path === POSITION_CAPTURE
}

async function listOrNone(): Promise<ManagedShortcut[]> {
  try {
    return (await shortcutsApi.listNativeShortcuts()) ?? []
  } catch {
    return []
  }
}

/**
 * Rebinds the macros' global shortcuts from the stored macros: every combination
 * a macro holds is released first, then each macro's own is registered (a second
 * macro on the same keys joins the first one's). The overlay toggle and the
 * editor's capture key stay bound.
 */
async function syncFromMacros(): Promise<void> {
  try {
    const macros = await getAllMacros()
    const registered = await listOrNone()
    const kept = registered.filter(isKept)
    const released = new Set(registered.filter((target) => !isKept(target)).map((target) => target.shortcut))
    for (const shortcut of released) {
      try {
        await shortcutsApi.unregisterNativeShortcut(shortcut)
      } catch (err) {
        console.error('[NativeShortcuts] Failed to unregister shortcut', shortcut, err)
      }
    }
    // Releasing a combination drops every binding on it, whatever its spelling:
    // the kept ones that went with it are bound again.
    if (released.size > 0 && kept.length > 0) {
      const left = await listOrNone()
      for (const target of kept) {
        if (left.some((other) => other.shortcut === target.shortcut && other.file_path === target.file_path)) continue
        try {
          if (target.target_kind === 'overlay') {
            await shortcutsApi.configureOverlayShortcut(target.shortcut, null)
          } else {
            await shortcutsApi.registerNativeShortcut({
              shortcut: target.shortcut,
              filePath: target.file_path,
              fileName: target.file_name,
              executionMode: target.execution_mode,
              targetKind: target.target_kind,
            })
          }
        } catch (err) {
          console.error('[NativeShortcuts] Failed to restore shortcut', target.shortcut, err)
        }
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
        // A combination bound already takes the macro as one more target.
        await shortcutsApi.registerNativeShortcut(target)
      } catch (err) {
        console.error('[NativeShortcuts] Failed to register shortcut for macro', macro.id, err)
      }
    }
  } catch (err) {
    console.error('[NativeShortcuts] Sync failed:', err)
  }
}

async function findShortcutOwners(shortcut: string): Promise<ManagedShortcut[]> {
  try {
    // Every owner of the combination, also those that wrote it another way ("Shift+Ctrl+K").
    return (await shortcutsApi.findShortcutOwners(shortcut)) ?? []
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

// The global shortcut family: the hot keys the back end holds for macros and
// for the overlay. These fail with the application error record.
import { invoke } from '@/shell'
import type { CommandResponse } from './commandResponse'

/** One target bound to a shortcut; several targets may share one. */
export interface ManagedShortcut {
  shortcut: string
  file_path: string
  file_name: string
  enabled: boolean
  execution_mode: 'debounce' | 'instant'
  target_kind: 'macro' | 'overlay'
}

export interface ShortcutTarget {
  shortcut: string
  /** The macro id, for a macro target. */
  filePath: string
  fileName: string
  executionMode?: string
  targetKind?: string
}

export function listNativeShortcuts(): Promise<ManagedShortcut[]> {
  return invoke<ManagedShortcut[]>('list_native_shortcuts')
}

/**
 * Binds the target to its combination; a combination bound already (in any
 * spelling) takes it as one more target without asking the desktop again.
 */
export function registerNativeShortcut(target: ShortcutTarget): Promise<CommandResponse> {
  return invoke<CommandResponse>('register_native_shortcut', { ...target })
}

export function addShortcutTarget(target: ShortcutTarget): Promise<CommandResponse> {
  return invoke<CommandResponse>('add_shortcut_target', { ...target })
}

/** Releases the combination with every target it has, whatever their spelling. */
export function unregisterNativeShortcut(shortcut: string): Promise<CommandResponse> {
  return invoke<CommandResponse>('unregister_native_shortcut', { shortcut })
}

export function findShortcutOwners(shortcut: string): Promise<ManagedShortcut[]> {
  return invoke<ManagedShortcut[]>('find_shortcut_owners', { shortcut })
}

/** Moves the overlay's shortcut from the previous one (null: none) to the new one (null: none). */
export function configureOverlayShortcut(
  shortcut: string | null,
  previousShortcut: string | null,
): Promise<CommandResponse> {
  return invoke<CommandResponse>('configure_overlay_shortcut', { shortcut, previousShortcut })
}

/** Releases every hot key and ignores presses until resumed. */
export function suspendNativeShortcuts(): Promise<null> {
  return invoke<null>('suspend_native_shortcuts')
}

export function resumeNativeShortcuts(): Promise<null> {
  return invoke<null>('resume_native_shortcuts')
}

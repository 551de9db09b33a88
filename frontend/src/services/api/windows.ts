// The window family: the main window, the macro overlay, and quitting. These
// run on the shell's UI thread and fail with a plain text.
import { invoke } from '@/shell'

export function showMainWindow(): Promise<null> {
  return invoke<null>('show_main_window')
}

export function hideMainWindow(): Promise<null> {
  return invoke<null>('hide_main_window')
}

export function minimizeMainWindow(): Promise<null> {
  return invoke<null>('minimize_main_window')
}

/** Answers the state it asked for: true for maximised. */
export function toggleMainWindowMaximized(): Promise<boolean> {
  return invoke<boolean>('toggle_main_window_maximized')
}

/** Follows the pointer from the last button press on the view; nothing once that button is released. */
export function startMainWindowDragging(): Promise<null> {
  return invoke<null>('start_main_window_dragging')
}

/** Whether a tray host shows Velto's icon; without one, hiding the main window minimises it. */
export function isTrayAvailable(): Promise<boolean> {
  return invoke<boolean>('is_tray_available')
}

export function quitVelto(): Promise<null> {
  return invoke<null>('quit_velto')
}

export function showMacroOverlay(focus: boolean): Promise<null> {
  return invoke<null>('show_macro_overlay', { focus })
}

export function hideMacroOverlay(): Promise<null> {
  return invoke<null>('hide_macro_overlay')
}

export function setMacroOverlayPosition(position: string): Promise<null> {
  return invoke<null>('set_macro_overlay_position', { position })
}

// ---- runs under way, as the overlay lists them -------------------------------------

/** Asks the run to stop at its next check; answers at once. Fails with "Execution not found". */
export function stopMacroExecution(executionId: string): Promise<null> {
  return invoke<null>('stop_macro_execution', { executionId })
}

// Desktop launchers: a file on the user's desktop that starts Velto with one macro.

export interface DesktopShortcutRequest {
  macroId: string
  macroName: string
  showOverlay: boolean
  /** "#" and six hexadecimal digits; anything else gives the default colour. */
  iconColor?: string | null
  /** "bolt" for the lightning symbol; anything else gives the play symbol. */
  iconGlyph?: string | null
}

export interface DesktopShortcutResult {
  /** The full path of the launcher written. */
  path: string
}

export function createMacroDesktopShortcut(request: DesktopShortcutRequest): Promise<DesktopShortcutResult> {
  return invoke<DesktopShortcutResult>('create_macro_desktop_shortcut', {
    macroId: request.macroId,
    macroName: request.macroName,
    showOverlay: request.showOverlay,
    iconColor: request.iconColor ?? null,
    iconGlyph: request.iconGlyph ?? null,
  })
}

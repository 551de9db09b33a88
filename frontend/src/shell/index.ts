// The page's only way to the desktop shell: program commands, events between
// windows and from the back end, the current window, app information, the
// key-value store files and the native dialogs.
export { invoke, listen, once, emit, emitTo, connect, callsSettled } from './core'
export type { InvokeArgs, ShellEvent, EventHandler, UnlistenFn } from './core'
export type { ShellEvents, ShellEventName, RunPayload, DownloadProgress } from './events'
export { getCurrentWindow, currentLabel, CLOSE_REQUESTED_EVENT, FOCUS_CHANGED_EVENT } from './window'
export type { ShellWindow, CloseRequest, CloseRequestedHandler, PhysicalSize, PhysicalPosition } from './window'
export { getVersion, getName, getIdentifier, setNativeTheme } from './app'
export { loadStore } from './store'
export type { ShellStore } from './store'
export * as dialog from './dialog'
export type { AppInfo, VeltoTransport } from './transport'

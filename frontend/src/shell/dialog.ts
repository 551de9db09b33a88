import { invoke } from './core'

export interface DialogFilter {
  name: string
  extensions: string[]
}

export interface OpenDialogOptions {
  title?: string
  filters?: DialogFilter[]
  multiple?: boolean
  directory?: boolean
  defaultPath?: string
}

export interface SaveDialogOptions {
  title?: string
  filters?: DialogFilter[]
  defaultPath?: string
  /** A text the shell writes to the chosen path (replacing it whole) before it answers. */
  contents?: string
}

export type MessageKind = 'info' | 'warning' | 'error'

export interface MessageDialogOptions {
  title?: string
  kind?: MessageKind
}

export interface ConfirmDialogOptions extends MessageDialogOptions {
  okLabel?: string
  cancelLabel?: string
}

function defined(options: object): Record<string, unknown> {
  return Object.fromEntries(Object.entries(options).filter(([, value]) => value !== undefined))
}

/** A path, a list of paths (multiple), or null when the user cancelled. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', defined(options))
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', defined(options))
}

export function ask(message: string, options: ConfirmDialogOptions = {}): Promise<boolean> {
  return invoke('plugin:dialog|ask', defined({ message, ...options }))
}

export function confirm(message: string, options: ConfirmDialogOptions = {}): Promise<boolean> {
  return invoke('plugin:dialog|confirm', defined({ message, ...options }))
}

export async function message(text: string, options: MessageDialogOptions = {}): Promise<void> {
  await invoke('plugin:dialog|message', defined({ message: text, ...options }))
}

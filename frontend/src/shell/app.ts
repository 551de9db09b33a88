import { invoke } from './core'

/** The application's version as the shell reports it ("0.3.0"). */
export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version')
}

export function getName(): Promise<string> {
  return invoke<string>('plugin:app|name')
}

export function getIdentifier(): Promise<string> {
  return invoke<string>('plugin:app|identifier')
}

import { invoke } from './core'
import { currentTransport } from './transport'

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

// The scheme each shell transport was last told (or is being told).
const toldSchemes = new WeakMap<object, 'light' | 'dark'>()

/**
 * Tells the shell the scheme of the native widgets it draws for this page (a select's
 * list, menus), for the whole program. Only a change is sent; without a shell nothing
 * is, and a refusal is sent again with the next call.
 */
export function setNativeTheme(scheme: 'light' | 'dark'): void {
  const transport = currentTransport()
  if (!transport || toldSchemes.get(transport) === scheme) return
  toldSchemes.set(transport, scheme)
  invoke<void>('plugin:app|set_theme', { theme: scheme }).catch((err) => {
    if (toldSchemes.get(transport) === scheme) toldSchemes.delete(transport)
    console.warn('The shell did not take the theme:', err)
  })
}

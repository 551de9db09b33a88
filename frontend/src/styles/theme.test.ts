import { describe, expect, it } from 'vitest'
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { applyTheme, resolveTheme, THEMES } from './theme'

const themesCss = readFileSync(resolve(__dirname, 'themes.css'), 'utf8')

function tokensOf(theme: string): Map<string, string> {
  const block = new RegExp(`:root\\[data-theme='${theme}'\\]\\s*\\{([^}]*)\\}`).exec(themesCss)
  if (!block) throw new Error(`no block for ${theme}`)
  return new Map([...block[1].matchAll(/(--theme-[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]))
}

describe('themes', () => {
  it.each([
    [undefined, 'dark'],
    ['', 'dark'],
    ['blue', 'dark'],
    ['light', 'light'],
    ['slate', 'slate'],
  ])('a stored theme %j is applied as %s', (stored, applied) => {
    expect(resolveTheme(stored)).toBe(applied)
    applyTheme(stored)
    expect(document.documentElement.getAttribute('data-theme')).toBe(applied)
  })

  it('defines the same tokens in every theme', () => {
    const [light, ...others] = THEMES.map(tokensOf)
    expect(light.size).toBe(36)
    for (const other of others) expect([...other.keys()]).toEqual([...light.keys()])
  })

  it.each([
    ['light', '--theme-primary', '#6a55f5'],
    ['dark', '--theme-bg', '#221F30'],
    ['slate', '--theme-button-add-hover', '#2563eb'],
    ['dark', '--theme-border-subtle', '#383448'],
  ])('%s sets %s to %s', (theme, token, value) => {
    expect(tokensOf(theme).get(token)).toBe(value)
  })
})

import { afterEach, describe, expect, it } from 'vitest'
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { applyTheme, resolveTheme, THEMES } from './theme'
import { installFakeShell, type FakeShell } from '@/shell/fake'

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
    ['dark', '--theme-bg', '#221f30'],
    ['slate', '--theme-button-add-hover', '#2563eb'],
    ['dark', '--theme-border-subtle', '#383448'],
  ])('%s sets %s to %s', (theme, token, value) => {
    expect(tokensOf(theme).get(token)).toBe(value)
  })
})

describe('the native scheme', () => {
  let shell: FakeShell | undefined
  afterEach(() => shell?.uninstall())

  it('tells a shell its first scheme and each change, slate and unknown themes being dark', async () => {
    shell = installFakeShell()
    const told: unknown[][] = []
    for (const theme of ['dark', 'slate', 'blue', 'dark', 'light', 'light', 'slate']) {
      applyTheme(theme)
      await shell.flush()
      told.push(shell.callsOf('plugin:app|set_theme').map((args) => args.theme))
    }
    expect(told.map((calls) => calls.length)).toEqual([1, 1, 1, 1, 2, 2, 3])
    expect(shell.callsOf('plugin:app|set_theme')).toEqual([{ theme: 'dark' }, { theme: 'light' }, { theme: 'dark' }])
  })

  it('tells the shell again after it refused', async () => {
    shell = installFakeShell()
    applyTheme('light')
    await shell.flush()
    shell.handle('plugin:app|set_theme', () => {
      throw 'no display'
    })
    const warn = console.warn
    console.warn = () => {}
    try {
      applyTheme('dark')
      await shell.flush()
    } finally {
      console.warn = warn
    }
    shell.handle('plugin:app|set_theme', () => null)
    shell.calls.length = 0
    applyTheme('slate')
    await shell.flush()
    expect(shell.callsOf('plugin:app|set_theme')).toEqual([{ theme: 'dark' }])
  })
})

// @vitest-environment node
// The transport the shell injects into each view (src/app/bridge/transport.js) is plain
// JavaScript outside the page's build: it is linted here, with the rules it runs under.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { dirname } from 'node:path'
import vm from 'node:vm'
import js from '@eslint/js'
import globals from 'globals'
import { ESLint } from 'eslint'
import { describe, expect, it } from 'vitest'

const PROGRAM = fileURLToPath(new URL('../../../src/app/bridge/transport.js', import.meta.url))

function lint(text: string) {
  const eslint = new ESLint({
    cwd: dirname(PROGRAM),
    overrideConfigFile: true,
    overrideConfig: [
      js.configs.recommended,
      {
        languageOptions: {
          ecmaVersion: 5,
          sourceType: 'script',
          globals: {
            // ES5 syntax, for any engine; the built-ins of the engines it runs in.
            ...globals.es2021,
            ...globals.browser,
            // The shell writes the view's own values in their place.
            VELTO_SENDER_KEY: 'readonly',
            VELTO_LABEL: 'readonly',
            VELTO_APP: 'readonly',
          },
        },
        rules: {
          strict: ['error', 'function'],
          'no-implicit-globals': 'error',
          // ES5 has no catch without its parameter.
          'no-unused-vars': ['error', { caughtErrors: 'none' }],
        },
      },
    ],
  })
  return eslint.lintText(text, { filePath: PROGRAM })
}

describe('the injected transport program', () => {
  it('passes the lint', async () => {
    const [result] = await lint(readFileSync(PROGRAM, 'utf8'))
    expect(result.messages.map((m) => `${m.line}:${m.column} ${m.ruleId ?? ''} ${m.message}`)).toEqual([])
  })

  it('is told apart from a faulty program', async () => {
    // The same lint finds what it is there for: a name nobody defines, a later syntax.
    const [undefinedName] = await lint("(function () {\n  'use strict';\n  window.x = unknownName;\n})();\n")
    expect(undefinedName.messages.map((m) => m.ruleId)).toEqual(['no-undef'])
    const [later] = await lint("(function () {\n  'use strict';\n  const x = () => 1;\n  window.x = x;\n})();\n")
    expect(later.messages.map((m) => m.fatal)).toEqual([true])
  })

  it('names each value the shell puts in once', () => {
    const text = readFileSync(PROGRAM, 'utf8')
    for (const name of ['VELTO_SENDER_KEY', 'VELTO_LABEL', 'VELTO_APP'])
      expect(text.split(name).length - 1, name).toBe(1)
  })
})

// The program run as the shell injects it, in a window of its own whose page channel and
// message handler are fakes that record what they are sent.
function install(options: { channel?: (text: string, done: (reply: string, box: boolean) => void) => boolean }) {
  const text = readFileSync(PROGRAM, 'utf8')
    .replace('VELTO_SENDER_KEY', JSON.stringify('k'))
    .replace('VELTO_LABEL', JSON.stringify('main'))
    .replace('VELTO_APP', JSON.stringify({ name: 'Velto' }))
  const handled: string[] = []
  const window: Record<string, unknown> = {
    webkit: {
      messageHandlers: {
        velto: {
          postMessage: (message: string) => {
            handled.push(message)
            return Promise.resolve('{"ok":true,"value":"by the handler"}')
          },
        },
      },
    },
  }
  if (options.channel) window.__veltoChannel = options.channel
  vm.runInNewContext(text, { window })
  return { velto: window.__VELTO__ as { invoke: (cmd: string, args?: unknown) => Promise<unknown> }, window, handled }
}

describe('the transport with a page channel', () => {
  it('sends by the channel, and the page keeps no way to it', async () => {
    const sent: string[] = []
    const { velto, window, handled } = install({
      channel: (text, done) => {
        sent.push(text)
        setTimeout(() => done('{"ok":true,"value":{"b":1,"a":2}}', false), 0)
        return true
      },
    })
    expect('__veltoChannel' in window).toBe(false)
    expect(await velto.invoke('echo', { x: 1 })).toEqual({ b: 1, a: 2 })
    expect(sent).toEqual(['{"key":"k","cmd":"echo","args":{"x":1}}'])
    expect(handled).toEqual([])
  })

  it.each([
    ['an error value', '{"ok":false,"error":{"message":"it failed"}}', { message: 'it failed' }],
    ['a null error, which is not taken for an unsent call', '{"ok":false,"error":null}', null],
    ['a malformed reply', 'not json', 'Malformed bridge reply'],
  ])('rejects with %s, and sends nothing twice', async (_, reply, expected) => {
    let calls = 0
    const { velto, handled } = install({
      channel: (_text, done) => {
        calls++
        done(reply, false)
        return true
      },
    })
    await expect(velto.invoke('fails')).rejects.toEqual(expected)
    expect(calls).toBe(1)
    expect(handled).toEqual([])
  })

  it('rebuilds the tables of a large reply that comes as a box', async () => {
    const box = {
      t: '',
      r: { ok: true, value: { rows: 0, total: 2 } },
      s: [
        {
          p: ['value', 'rows'],
          k: ['id', 'name'],
          r: [
            [0, 1, 'first'],
            [2, 2],
          ],
        },
      ],
    }
    const { velto } = install({ channel: (_text, done) => (done(JSON.stringify(box), true), true) })
    const value = (await velto.invoke('get')) as { rows: unknown[]; total: number }
    expect(value).toEqual({
      rows: [
        { id: 1, name: 'first' },
        { id: 2, name: 'first' },
      ],
      total: 2,
    })
    expect(Object.keys(value.rows[1] as object)).toEqual(['id', 'name'])
  })

  it('uses the message handler from the first call the channel could not send', async () => {
    let tries = 0
    const { velto, handled } = install({
      channel: () => {
        tries++
        return false
      },
    })
    expect(await velto.invoke('one')).toBe('by the handler')
    expect(await velto.invoke('two')).toBe('by the handler')
    expect(tries).toBe(1)
    expect(handled.map((m) => JSON.parse(m).cmd)).toEqual(['one', 'two'])
  })
})

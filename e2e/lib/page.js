// Calls into the page of the current WebDriver window.

// Invokes a program command or shell operation through the shell's transport and
// resolves with {ok, value} or {ok: false, error}.
export function invoke(browser, cmd, args = {}) {
  return browser.executeAsync(
    (cmd, args, done) => {
      window.__VELTO__.invoke(cmd, args).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, error }),
      )
    },
    cmd,
    args,
  )
}

// Replaces the page's event sink with a recorder (the page's own handlers then see no
// events): window.__veltoEvents collects [name, payload] pairs.
export function recordEvents(browser) {
  return browser.execute(() => {
    window.__veltoEvents = []
    window.__VELTO__.setEventSink((name, payload) => window.__veltoEvents.push([name, payload]))
  })
}

export function recordedEvents(browser) {
  return browser.execute(() => window.__veltoEvents || [])
}

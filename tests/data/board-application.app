 --Ä-Ä---ùÄ--Ä--ÄùÄ-ÄÄ--Ä-ùÄ--Ä--ù---Ä-Ä--ÄùÄ----Ä-Ä--ù-Ä-Ä---Äù--Ä---ÄùÄ--ÄÄ

                                ansi is alive
                          ascii, rip and vga, too! 

                                           ßÜ  Üß
   ÛÛÛ    ÜÛÛ  ÜÛÛÛÛÛÛÛÛÛÛÜ  ÛÛÛ         ÛÛÛ    ÛÛÛ  ÜÛÛÛÛÛÛÛÛÜ  ÛÛÛÛÛÛÛÛÛÜ
   ÛÛÛ  ÜÛÛß   ÛÛÛ      ÛÛÛ  ÛÛÛ         ÛÛÛ    ÛÛÛ  ÛÛÛ    ÛÛÛ  ÛÛÛ    ÛÛÛ
   ÛÛÛÜÛÛß     ÛÛÛ      ÛÛÛ  ÛÛÛ         ÛÛÛ    ÛÛÛ  ÛÛÛÜÜÜÜÛÛÛ  ÛÛÛÜÜÜÜÛÛß
   ÛÛÛßÛÛÜ     ÛÛÛ      ÛÛÛ  ÛÛÛ         ßÛÛÜ  ÜÛÛß  ÛÛÛßßßßÛÛÛ  ÛÛÛßßßßÛÛÜ
   ÛÛÛ  ßÛÛÜ   ÛÛÛ      ÛÛÛ  ÛÛÛ          ßÛÛÜÜÛÛß   ÛÛÛ    ÛÛÛ  ÛÛÛ    ÛÛÛ
   ÛÛÛ    ßÛÛ  ßÛÛÛÛÛÛÛÛÛÛß  ÛÛÛÛÛÛÛÛÛß     ßÛÛß     ÛÛÛ    ÛÛÛ  ÛÛÛ    ÛÛÛ
           Ü ÜÜ ÜÜÜ ÜÜÜÜ ÜÜÜÜÜ ÜÜÜÜÜÜ ÜÜÜÜÜÜÜ ÜÜÜÜÜÜÜÜ ÜÜÜÜÜÜÜÜÜ ÜÜÜÜÜÜÜÜÜÜ

                        ..%  kolvar productions  %..

                          úù© application form ªùú

 Ú-Ä-Ä---ùÄ--Ä--ÄùÄ-ÄÄ--Ä-ùÄ--Ä--ù---Ä-Ä--ÄùÄ----Ä-Ä--ù-Ä-Ä---Äù--Ä---ÄùÄ--Ä¿
 | SysOp General Info                                                       |
 À-Ä-Äù-Ä----Ä-Ä-ù-Ä-Ä-Ä-ù--Ä-Ä---Ä-ù--Ä-Ä--ùÄ-Ä--Ä--Ä--ùÄ--Äù--Ä---Ä-ÄÄù--ÄÙ

      Your handle: ¥and£ °±² Sys”p ²±° Crew!
  2-letter abbrev: B
        Real name: Jos‚ Mller-N£¤ez de la Pe¤a y €a‡ador, alias ®el Pep‚¯ Jr
              Age: 21
        Sex (M/F): M
   Street address: Calle de la Estaci¢n 12, 3§ 2¦
      City, State: M laga, Andaluc¡a
          Country: Espa¤a
       Data phone: +34-95-555-0199/V34
      Voice phone: 
         Homepage: 
        E-Mail(s): sysop@nandu.example
                   

 Ú-Ä-Ä---ùÄ--Ä--ÄùÄ-ÄÄ--Ä-ùÄ--Ä--ù---Ä-Ä--ÄùÄ----Ä-Ä--ù-Ä-Ä---Äù--Ä---ÄùÄ--Ä¿
 | Board Information                                                        |
 À-Ä-Äù-Ä----Ä-Ä-ù-Ä-Ä-Ä-ù--Ä-Ä---Ä-ù--Ä-Ä--ùÄ-Ä--Ä--Ä--ùÄ--Äù--Ä---Ä-ÄÄù--ÄÙ

       Board name: ÉÍ ¥and£ BBS Í»
      Board phone: +34-95-555-0100
       Open hours: 24h, 7 d¡as
      Board affs.: KOLVAR PRODUCTIONS °±²Û world HQ Û²±° and member board şşş
     and position  of two art groups
                   
                   
  Have ldcallers?: Y
  Some cool users: Zo‰, €elik, ngstr”m
                   
                   
                   
                   

 Ú-Ä-Ä---ùÄ--Ä--ÄùÄ-ÄÄ--Ä-ùÄ--Ä--ù---Ä-Ä--ÄùÄ----Ä-Ä--ù-Ä-Ä---Äù--Ä---ÄùÄ--Ä¿
 | More Board Information                                                   |
 À-Ä-Äù-Ä----Ä-Ä-ù-Ä-Ä-Ä-ù--Ä-Ä---Ä-ù--Ä-Ä--ùÄ-Ä--Ä--Ä--ùÄ--Äù--Ä---Ä-ÄÄù--ÄÙ

  Board Type (Art/Hacker/Anarchy): Art ÜßÜ Art ÜßÜ Art ÜßÜ Art ÜßÜ Art ÜßÜ 
       Board Manager (PCB/OBV/RA): RA 2.02
 
  What are the coolest things you: ÚÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ¿
               have on your board  ³ ansi packs since '94 ú ÷3 GB of art  ³
                                   ÀÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÙ
                                   
                                   
                                   
                                   
                                   
                                   
                                   

 Ú-Ä-Ä---ùÄ--Ä--ÄùÄ-ÄÄ--Ä-ùÄ--Ä--ù---Ä-Ä--ÄùÄ----Ä-Ä--ù-Ä-Ä---Äù--Ä---ÄùÄ--Ä¿
 | Final Comments                                                           |
 À-Ä-Äù-Ä----Ä-Ä-ù-Ä-Ä-Ä-ù--Ä-Ä---Ä-ù--Ä-Ä--ùÄ-Ä--Ä--Ä--ùÄ--Äù--Ä---Ä-ÄÄù--ÄÙ

  Now, explain why do you want to join KOlVAR.
  Also tell some references and make any comments here.
  Because KOLVAR rocks the scene: °±²Û best ansi, ascii and vga art! Û²±° ­S¡
  References: Zo‰ (iCE), ¥and£ (ACiD).
  
  
  
  
  
  
  
  
  ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ

 Ú-Ä-Ä---ùÄ--Ä--ÄùÄ-ÄÄ--Ä-ùÄ--Ä--ù---Ä-Ä--ÄùÄ----Ä-Ä--ù-Ä-Ä---Äù--Ä---ÄùÄ--Ä¿
 | Final Considerations!                                                    |
 À-Ä-Äù-Ä----Ä-Ä-ù-Ä-Ä-Ä-ù--Ä-Ä---Ä-ù--Ä-Ä--ùÄ-Ä--Ä--Ä--ùÄ--Äù--Ä---Ä-ÄÄù--ÄÙ

  Now, you've got to:
  1. Create a .ZIP (or ARJ) file. This ZIP file should contain:
     1. This text file (b-kvr.app)
     2. Samples of your artwork. You should provide solid samples in the
        skills you're applying for - something like 5 files for each class.
        Please note that the artwork must show your skills, NOT only in
        doing a certain style of art, but also in creating different stuff
        with the same quality. Please consider that your aproval depends of
        your ability to be creative, and not only of the works you've made.
        Although there's a limit of at least 5 files for samples, there's no
        limit of how much files can be sent in the pack. ;-) Send as much
        files as you wish, IF you think it is necessary.
        ş If you are applying your board, send your board welcome files,
          some menus, affiliation logos, etc.
  2. Send this ZIP file to KOLVAR PRODUCTIONS, attached (or uuencoded) in an
        e-mail message. This message should be sent to:

        apply@kolvar.example (preferred)

        If you have some problem, send message to:
        talbrisk@kolvar.example or to
        staff@kolvar.example

  NOTE that the act of sending this file to us does NOT make you a
  KOLVAR member! You still have to be accepted in the group!
  IF SO, you'll be notified.

  Thanks for filling in the form and by considering of joining KOLVAR!

  - Talbrisk

 
 Date: 03-09-1997                                              Time: 14:06:00
 --Ä--Ä-Ä--Ä--Ä--Ä--Ä-Ä--Ä-Ä----Ä-Ä--Ä-Ä-Ä---Ä---Ä---Ä-Ä--Ä-Ä--Ä--Ä--Ä-Ä-Ä--Ä
